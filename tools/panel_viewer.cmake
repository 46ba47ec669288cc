pkg_check_modules(SDL2 IMPORTED_TARGET GLOBAL sdl2)
set(panel_viewer_dir ${CMAKE_CURRENT_LIST_DIR}/panel-viewer)

# The parts without SDL, shared with their tests.
add_library(panel_viewer_io STATIC ${panel_viewer_dir}/display_file.cpp
            ${panel_viewer_dir}/touch_writer.cpp ${panel_viewer_dir}/gpio_levels.cpp)
target_include_directories(panel_viewer_io PUBLIC ${panel_viewer_dir})
panel_warnings(panel_viewer_io)

if(SDL2_FOUND)
    add_executable(panel-viewer ${panel_viewer_dir}/main.cpp ${panel_viewer_dir}/gpio_panel.cpp)
    target_link_libraries(panel-viewer PRIVATE panel_viewer_io PkgConfig::SDL2)
    panel_warnings(panel-viewer)
else()
    message(STATUS "panel-viewer: SDL2 not found (scripts/setup installs it); not built")
endif()

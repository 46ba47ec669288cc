pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(VIEWER_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
set(panel_viewer_dir ${CMAKE_CURRENT_LIST_DIR}/panel-viewer)

# The parts without SDL, shared with their tests.
add_library(panel_viewer_io STATIC
            ${panel_viewer_dir}/touch_writer.cpp
            ${panel_viewer_dir}/gpio_levels.cpp ${panel_viewer_dir}/panel_watch.cpp
            ${panel_viewer_dir}/text_font.cpp ${panel_viewer_dir}/display_drivers.cpp
            ${panel_viewer_dir}/viewer_options.cpp)
target_include_directories(panel_viewer_io PUBLIC ${panel_viewer_dir})
target_link_libraries(panel_viewer_io PUBLIC PkgConfig::VIEWER_FREETYPE panel_display_file)
# The UI's font, found where the UI library finds it (PANEL_FONT_FILE, set beside it).
target_compile_definitions(panel_viewer_io PRIVATE PANEL_FONT_FILE_DEFAULT="${PANEL_FONT_FILE}")
panel_warnings(panel_viewer_io)

add_library(panel_viewer_sdl STATIC ${panel_viewer_dir}/gpio_panel.cpp
            ${panel_viewer_dir}/sdl_text.cpp)
target_link_libraries(panel_viewer_sdl PUBLIC panel_viewer_io PkgConfig::SDL2)
panel_warnings(panel_viewer_sdl)

add_executable(panel-viewer ${panel_viewer_dir}/main.cpp ${panel_viewer_dir}/viewer.cpp)
target_link_libraries(panel-viewer PRIVATE panel_viewer_sdl)
panel_warnings(panel-viewer)

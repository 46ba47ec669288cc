# The LVGL 8.3 stand-in: library `lvgl`, public header "lvgl.h".
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

file(GLOB lvgl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
add_library(panel_lvgl STATIC ${lvgl_sources})
target_include_directories(panel_lvgl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(panel_lvgl PRIVATE PkgConfig::FREETYPE)
# The UI font that scripts/setup installs; PANEL_FONT_FILE overrides it at run time.
set(panel_font_dir ${PROJECT_SOURCE_DIR}/.deps/fonts)
set(PANEL_FONT_FILE ${panel_font_dir}/montserrat-latin-500-normal.woff
    CACHE FILEPATH "Montserrat Medium font file the UI renders its text with")
# Build directories configured when setup installed the Regular weight still name it.
if(PANEL_FONT_FILE STREQUAL "${panel_font_dir}/montserrat-latin-400-normal.woff")
    set_property(CACHE PANEL_FONT_FILE PROPERTY VALUE ${panel_font_dir}/montserrat-latin-500-normal.woff)
endif()
target_compile_definitions(panel_lvgl PRIVATE PANEL_FONT_FILE_DEFAULT="${PANEL_FONT_FILE}")
panel_warnings(panel_lvgl)

panel_add_test(NAME tools_panel_viewer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_viewer_test.cpp
               LIBS panel_viewer_io panel_tp panel_test_support panel_lvgl)

# The viewer itself on a virtual X display (Xvfb, xdotool and ImageMagick from scripts/setup).
panel_add_test(NAME tools_panel_viewer_window_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_viewer_window_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
               LIBS panel_viewer_sdl panel_tp panel_test_support panel_lvgl panel_test_wait)
add_dependencies(tools_panel_viewer_window_test panel-viewer)

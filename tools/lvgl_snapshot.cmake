# lvgl-snapshot: renders a sample screen with the LVGL stand-in into a PNG, to
# look at the default theme.
add_executable(lvgl-snapshot ${CMAKE_CURRENT_LIST_DIR}/lvgl-snapshot/main.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/lvgl-snapshot/sample_screen.cpp)
target_include_directories(lvgl-snapshot PRIVATE ${CMAKE_CURRENT_LIST_DIR}/lvgl-snapshot)
target_link_libraries(lvgl-snapshot PRIVATE panel_lvgl panel_png)
panel_warnings(lvgl-snapshot)

# The panel program: the main program's units with the UI shell's modules and the
# media pipeline's display path, on rockit, LVGL and librga.
add_executable(camera_panel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(camera_panel PRIVATE
    panel_tp panel_preview panel_gpio
    panel_frontloop panel_compositor panel_fingerlink panel_setting
    panel_linkage panel_camfeed panel_screenout
    panel_rockit panel_lvgl panel_rga)
panel_warnings(camera_panel)

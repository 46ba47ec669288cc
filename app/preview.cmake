# The live-preview screen. It reads g_sensor_id, which camera_panel's main unit
# defines (tests define their own).
add_library(panel_preview STATIC ${CMAKE_CURRENT_LIST_DIR}/preview.cpp)
target_include_directories(panel_preview PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_preview PUBLIC panel_lvgl PRIVATE panel_compositor panel_setting panel_gpio panel_screen_bg)
panel_warnings(panel_preview)

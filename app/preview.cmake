# The live-preview screen. It reads g_sensor_id, which camera_panel's main unit
# defines (tests define their own).
add_library(preview STATIC ${CMAKE_CURRENT_LIST_DIR}/preview.cpp)
target_include_directories(preview PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(preview PUBLIC lvgl PRIVATE compositor setting gpio screen_bg)
panel_warnings(preview)

# The settings screen.
add_library(panel_setting STATIC ${CMAKE_CURRENT_LIST_DIR}/setting.cpp)
target_include_directories(panel_setting PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_setting PUBLIC panel_lvgl PRIVATE panel_screen_bg)
panel_warnings(panel_setting)

# What the settings and preview screens share: the full-screen background, the
# widget maker and the steps of their stop.
add_library(panel_screen_bg STATIC ${CMAKE_CURRENT_LIST_DIR}/screen_bg.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/screen_widget.cpp)
target_include_directories(panel_screen_bg PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_screen_bg PUBLIC panel_lvgl)
panel_warnings(panel_screen_bg)

# LVGL start-up and the UI loop. It opens the preview of the app folder.
add_library(panel_frontloop STATIC ${CMAKE_CURRENT_LIST_DIR}/frontloop.cpp)
target_include_directories(panel_frontloop PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_frontloop PUBLIC panel_lvgl PRIVATE panel_compositor panel_fingerlink panel_preview)
panel_warnings(panel_frontloop)

# LVGL start-up and the UI loop. It opens the preview of the app folder.
add_library(frontloop STATIC ${CMAKE_CURRENT_LIST_DIR}/frontloop.cpp)
target_include_directories(frontloop PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(frontloop PUBLIC lvgl PRIVATE compositor fingerlink preview)
panel_warnings(frontloop)

# The settings screen.
add_library(setting STATIC ${CMAKE_CURRENT_LIST_DIR}/setting.cpp)
target_include_directories(setting PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(setting PUBLIC lvgl PRIVATE screen_bg)
panel_warnings(setting)

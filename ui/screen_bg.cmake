# The full-screen background shared by the settings and preview screens.
add_library(screen_bg STATIC ${CMAKE_CURRENT_LIST_DIR}/screen_bg.cpp)
target_include_directories(screen_bg PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(screen_bg PUBLIC lvgl)
panel_warnings(screen_bg)

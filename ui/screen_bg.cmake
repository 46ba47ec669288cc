# What the settings and preview screens share: the full-screen background, the
# widget maker and the steps of their stop.
add_library(screen_bg STATIC ${CMAKE_CURRENT_LIST_DIR}/screen_bg.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/screen_widget.cpp)
target_include_directories(screen_bg PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(screen_bg PUBLIC lvgl)
panel_warnings(screen_bg)

# The display port with its compositor thread and video-window table.
add_library(panel_compositor STATIC ${CMAKE_CURRENT_LIST_DIR}/compositor.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/compositor_pass.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/compositor_wins.cpp)
target_include_directories(panel_compositor PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(panel_compositor PUBLIC panel_lvgl PRIVATE panel_screenout panel_rga panel_rockit Threads::Threads)
panel_warnings(panel_compositor)

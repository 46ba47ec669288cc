# The display port with its compositor thread and video-window table.
add_library(compositor STATIC ${CMAKE_CURRENT_LIST_DIR}/compositor.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/compositor_pass.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/compositor_wins.cpp)
target_include_directories(compositor PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(compositor PUBLIC lvgl PRIVATE screenout rga rockit Threads::Threads)
panel_warnings(compositor)

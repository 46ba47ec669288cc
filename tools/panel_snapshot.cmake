# panel-snapshot: the simulated panel's display file as a PNG.
add_library(panel_snapshot STATIC ${CMAKE_CURRENT_LIST_DIR}/panel-snapshot/snapshot.cpp)
target_include_directories(panel_snapshot PUBLIC ${CMAKE_CURRENT_LIST_DIR}/panel-snapshot)
target_link_libraries(panel_snapshot PRIVATE panel_display_file panel_png)
panel_warnings(panel_snapshot)

add_executable(panel-snapshot ${CMAKE_CURRENT_LIST_DIR}/panel-snapshot/main.cpp)
target_link_libraries(panel-snapshot PRIVATE panel_snapshot)
panel_warnings(panel-snapshot)

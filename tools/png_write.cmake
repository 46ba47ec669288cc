# The PNG writer of the host tools that save pictures.
find_package(PNG REQUIRED)
add_library(panel_png STATIC ${CMAKE_CURRENT_LIST_DIR}/png-write/png_write.cpp)
target_include_directories(panel_png PUBLIC ${CMAKE_CURRENT_LIST_DIR}/png-write)
target_link_libraries(panel_png PRIVATE PNG::PNG)
panel_warnings(panel_png)

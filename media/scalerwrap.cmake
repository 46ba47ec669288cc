# The processing-group wrapper: an object module of its own, which no other
# deliverable links.
add_library(panel_scalerwrap STATIC ${CMAKE_CURRENT_LIST_DIR}/scalerwrap.cpp)
target_link_libraries(panel_scalerwrap PUBLIC panel_media_ctx)
panel_warnings(panel_scalerwrap)

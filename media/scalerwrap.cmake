# The processing-group wrapper: an object module of its own, which no other
# deliverable links.
add_library(scalerwrap STATIC ${CMAKE_CURRENT_LIST_DIR}/scalerwrap.cpp)
target_link_libraries(scalerwrap PUBLIC media_ctx)
panel_warnings(scalerwrap)

# The streaming path's live RTSP session: the RTSP server library and the media
# framework's logger.
add_library(livecast STATIC ${CMAKE_CURRENT_LIST_DIR}/livecast.cpp)
target_include_directories(livecast PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(livecast PUBLIC rtsp_demo rockit Threads::Threads)
panel_warnings(livecast)

# The streaming path's live RTSP session: the RTSP server library and the media
# framework's logger.
add_library(panel_livecast STATIC ${CMAKE_CURRENT_LIST_DIR}/livecast.cpp)
target_include_directories(panel_livecast PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_livecast PUBLIC panel_rtsp_demo panel_rockit Threads::Threads)
panel_warnings(panel_livecast)

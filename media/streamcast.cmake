# The encoder channel and its stream thread. The RTSP session comes from livecast when
# the build has it; a program may also bring its own.
add_library(panel_streamcast STATIC ${CMAKE_CURRENT_LIST_DIR}/streamcast.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/streamcast_stream.cpp)
target_link_libraries(panel_streamcast PUBLIC panel_media_ctx)
if(TARGET panel_livecast)
    target_link_libraries(panel_streamcast PUBLIC panel_livecast)
endif()
panel_warnings(panel_streamcast)

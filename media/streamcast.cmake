# The encoder channel and its stream thread. The RTSP session comes from livecast when
# the build has it; a program may also bring its own.
add_library(streamcast STATIC ${CMAKE_CURRENT_LIST_DIR}/streamcast.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/streamcast_stream.cpp)
target_link_libraries(streamcast PUBLIC media_ctx)
if(TARGET livecast)
    target_link_libraries(streamcast PUBLIC livecast)
endif()
panel_warnings(streamcast)

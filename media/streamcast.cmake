# The encoder channel and its stream thread, which hands every packet to the RTSP session.
# A program may bring a session of its own (the tests' recording one): the linker then
# takes livecast's functions from the program and never pulls in the library's.
add_library(panel_streamcast STATIC ${CMAKE_CURRENT_LIST_DIR}/streamcast.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/streamcast_stream.cpp)
target_link_libraries(panel_streamcast PUBLIC panel_media_ctx panel_livecast)
# A library missing from the build stops the configuration instead of becoming a -l flag.
set_target_properties(panel_streamcast PROPERTIES LINK_LIBRARIES_ONLY_TARGETS ON)
panel_warnings(panel_streamcast)

# stream-camera: the streaming pipe on camera 0 until Ctrl-C, served over the RTSP session.
set(stream_camera_dir ${CMAKE_CURRENT_LIST_DIR}/stream-camera)
add_executable(stream-camera ${stream_camera_dir}/main.cpp ${stream_camera_dir}/port_probe.cpp
                             ${stream_camera_dir}/stream_stopper.cpp)
target_link_libraries(stream-camera PRIVATE panel_linkage_stream panel_livecast Threads::Threads)
# A library missing from the build stops the configuration instead of becoming a -l flag.
set_target_properties(stream-camera PROPERTIES LINK_LIBRARIES_ONLY_TARGETS ON)
panel_warnings(stream-camera)

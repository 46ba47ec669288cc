# stream-camera: the streaming pipe on camera 0 until Ctrl-C (needs the RTSP session).
if(TARGET panel_livecast)
    add_executable(stream-camera ${CMAKE_CURRENT_LIST_DIR}/stream-camera/main.cpp)
    target_link_libraries(stream-camera PRIVATE panel_linkage panel_livecast)
    panel_warnings(stream-camera)
endif()

# The RTSP server stand-in's tests, and the helpers that every RTSP test shares: real
# H.264 from libx264, ffmpeg and ffprobe as clients, a raw RTSP client, a frame feeder.
# Tests that serve port 554 run in a private network namespace (NETNS).
pkg_check_modules(X264 REQUIRED IMPORTED_TARGET x264)
add_library(panel_rtsp_test_support STATIC
            ${CMAKE_CURRENT_LIST_DIR}/h264_clip.cpp
            ${CMAKE_CURRENT_LIST_DIR}/frame_feeder.cpp
            ${CMAKE_CURRENT_LIST_DIR}/live_players.cpp
            ${CMAKE_CURRENT_LIST_DIR}/live_stream_rig.cpp
            ${CMAKE_CURRENT_LIST_DIR}/rtsp_wire_client.cpp
            ${PROJECT_SOURCE_DIR}/tests/tools/child_process.cpp)
target_include_directories(panel_rtsp_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           ${PROJECT_SOURCE_DIR}/tests/tools)
target_link_libraries(panel_rtsp_test_support PUBLIC panel_rtsp_demo panel_test_wait PRIVATE panel_test_support PkgConfig::X264
                      Threads::Threads)
panel_warnings(panel_rtsp_test_support)

panel_add_test(NAME rtsp_server_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_server_test.cpp
               LIBS panel_rtsp_test_support panel_rockit panel_test_support LABELS threaded NETNS)
panel_add_test(NAME rtsp_stream_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_stream_test.cpp
               LIBS panel_rtsp_test_support LABELS threaded NETNS TIMEOUT 600)

panel_add_test(NAME rtsp_bounds_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_bounds_test.cpp
               LIBS panel_rtsp_test_support panel_test_support LABELS threaded NETNS)
# At a board's descriptor limit, which it sets for the whole program.
panel_add_test(NAME rtsp_limit_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_limit_test.cpp
               LIBS panel_rtsp_test_support panel_test_support LABELS threaded NETNS)

panel_add_test(NAME rtsp_time_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtsp_time_test.cpp
               LIBS panel_rtsp_test_support LABELS threaded NETNS)

# Measurement of the server's goals, against GStreamer's own RTSP server and client
# too; not a test, and a tool of the PC's only (the armhf build has no GStreamer RTSP
# server to compare with). It runs GStreamer, so it gets the sanitizer settings that
# GStreamer needs.
if(NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(GST_REFERENCE REQUIRED IMPORTED_TARGET gstreamer-rtsp-server-1.0
                      gstreamer-app-1.0)
    add_executable(rtsp_measure ${CMAKE_CURRENT_LIST_DIR}/rtsp_measure.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/reference_server.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/gstreamer_sanitizers.cpp)
    target_link_libraries(rtsp_measure PRIVATE panel_rtsp_test_support PkgConfig::GST_REFERENCE)
    panel_warnings(rtsp_measure)
endif()

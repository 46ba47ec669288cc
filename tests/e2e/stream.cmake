# The streaming pipe end to end: it serves port 554 in a private network namespace and
# Debian's ffprobe and ffmpeg read the stream. The pipe's threads are checked under
# ThreadSanitizer by media_streampipe_test.
panel_add_test(NAME e2e_stream_test NETNS
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_e2e_test.cpp
               LIBS panel_linkage_stream panel_livecast panel_test_framework TIMEOUT 900)
target_include_directories(e2e_stream_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/media)

# stream-camera as a user runs it, in the same kind of namespace: its stop signals at
# every moment, a port it cannot serve, its usage; and measure-stream as a user runs
# it (its usage, a stream that ends before its first packet, a stop while it measures).
panel_add_test(NAME e2e_stream_camera_test NETNS
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_camera_test.cpp
                       ${PROJECT_SOURCE_DIR}/tests/tools/child_process.cpp
               LIBS panel_test_support TIMEOUT 900)
target_include_directories(e2e_stream_camera_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/tools)
panel_program_path(stream_camera_path stream-camera)
target_compile_definitions(e2e_stream_camera_test PRIVATE
                           STREAM_CAMERA_PATH="${stream_camera_path}"
                           MEASURE_STREAM_PATH="${CMAKE_CURRENT_LIST_DIR}/measure-stream")
add_dependencies(e2e_stream_camera_test stream-camera)

# A library missing from the build stops the configuration instead of becoming a -l flag.
set_target_properties(e2e_stream_test e2e_stream_camera_test PROPERTIES
                      LINK_LIBRARIES_ONLY_TARGETS ON)

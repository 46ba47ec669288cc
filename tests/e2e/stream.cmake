# The streaming pipe end to end: it serves port 554 in a private network namespace and
# Debian's ffprobe and ffmpeg read the stream. Not run under ThreadSanitizer: GStreamer
# and GLib are not built for it, and it takes their own hand-offs for races; the pipe's
# threads are checked under it by media_streampipe_test.
if(TARGET livecast)
    panel_add_test(NAME e2e_stream_test NETNS
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_e2e_test.cpp
                           ${PROJECT_SOURCE_DIR}/tests/mpi/venc_probe.cpp
                   LIBS linkage livecast test_wait TIMEOUT 900)
    target_include_directories(e2e_stream_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/mpi)
endif()

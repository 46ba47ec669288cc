# The streaming pipe end to end: it serves port 554 in a private network namespace and
# Debian's ffprobe and ffmpeg read the stream. Not run under ThreadSanitizer: GStreamer
# and GLib are not built for it, and it takes their own hand-offs for races; the pipe's
# threads are checked under it by media_streampipe_test.
if(TARGET panel_livecast)
    panel_add_test(NAME e2e_stream_test NETNS
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_e2e_test.cpp
                   LIBS panel_linkage panel_livecast panel_test_support TIMEOUT 900)
endif()

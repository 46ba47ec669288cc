# The live RTSP session over the RTSP server stand-in, with real players, in a private
# network namespace (it serves port 554). The library calls it makes, and its logger
# calls, are seen through the linker's --wrap.
panel_add_test(NAME media_livecast_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/livecast_test.cpp
               LIBS panel_livecast panel_rtsp_test_support panel_test_framework LABELS threaded NETNS ENV rt_log_level=4)
target_link_options(media_livecast_test PRIVATE -Wl,--wrap=rtsp_tx_video
                    -Wl,--wrap=rtsp_do_event -Wl,--wrap=rtsp_del_session
                    -Wl,--wrap=rtsp_del_demo -Wl,--wrap=RK_LOG)

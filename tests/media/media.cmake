find_package(PNG REQUIRED)
panel_add_test(NAME media_camfeed_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/camfeed_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS panel_camfeed panel_test_framework LABELS threaded ENV rt_log_level=5)
panel_add_test(NAME media_screenout_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenout_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS panel_screenout panel_test_framework ENV rt_log_level=5)
panel_add_test(NAME media_linkage_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/linkage_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/alloc_failure.cpp
               LIBS panel_linkage panel_snapshot PNG::PNG panel_test_framework LABELS threaded ENV rt_log_level=5)
target_link_options(media_linkage_test PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc)
panel_add_test(NAME media_streamcast_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/streamcast_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/livecast_fake.cpp
               LIBS panel_streamcast panel_test_framework LABELS threaded ENV rt_log_level=5)
target_link_options(media_streamcast_test PRIVATE -Wl,--wrap=malloc)
panel_add_test(NAME media_streampipe_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/streampipe_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/alloc_failure.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/livecast_fake.cpp
               LIBS panel_linkage_stream panel_test_framework LABELS threaded ENV rt_log_level=5)
target_link_options(media_streampipe_test PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc
                    -Wl,--wrap=pthread_create)

# The streaming pipe and the encoder channel from C, with the RTSP session in C.
panel_add_c_test(NAME media_streaming_c_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/streaming_c_test.c
                                                     ${CMAKE_CURRENT_LIST_DIR}/c_wait.cpp
                 LIBS panel_linkage_stream panel_test_framework Threads::Threads LABELS threaded
                 ENV rt_log_level=2)

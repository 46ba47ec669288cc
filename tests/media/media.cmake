find_package(PNG REQUIRED)
panel_add_test(NAME media_camfeed_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/camfeed_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS camfeed test_wait LABELS threaded ENV rt_log_level=5)
panel_add_test(NAME media_screenout_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenout_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS screenout test_wait ENV rt_log_level=5)
panel_add_test(NAME media_linkage_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/linkage_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS linkage panel_snapshot PNG::PNG test_wait LABELS threaded ENV rt_log_level=5)
target_link_options(media_linkage_test PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc)
panel_add_test(NAME media_streamcast_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/streamcast_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/livecast_fake.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
                       ${PROJECT_SOURCE_DIR}/tests/mpi/venc_probe.cpp
               LIBS streamcast test_wait LABELS threaded ENV rt_log_level=5)
target_include_directories(media_streamcast_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/mpi)
target_link_options(media_streamcast_test PRIVATE -Wl,--wrap=malloc)
panel_add_test(NAME media_streampipe_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/streampipe_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/livecast_fake.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/media_test_util.cpp
               LIBS linkage test_wait LABELS threaded ENV rt_log_level=5)
target_link_options(media_streampipe_test PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc
                    -Wl,--wrap=pthread_create)

# The display file's writer and reader, together.
panel_add_test(NAME platform_display_file_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_file_test.cpp
               LIBS panel_display_file panel_test_support LABELS threaded)

# Speed of the rows against plain memcpy, measured (not a ctest test): build/bin/display_file_bench
if(benchmark_FOUND)
    panel_add_benchmark(NAME display_file_bench
                        SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_file_bench.cpp
                        LIBS panel_display_file)
endif()

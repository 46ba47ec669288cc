# The display file's writer and reader, together.
panel_add_test(NAME platform_display_file_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_file_test.cpp
               LIBS panel_display_file panel_test_support LABELS threaded)

# Speed of the rows against plain memcpy, measured (not a ctest test): build/bin/display_file_bench
if(benchmark_FOUND)
    add_executable(display_file_bench ${CMAKE_CURRENT_LIST_DIR}/display_file_bench.cpp)
    target_link_libraries(display_file_bench PRIVATE panel_display_file benchmark::benchmark)
    panel_warnings(display_file_bench)
endif()

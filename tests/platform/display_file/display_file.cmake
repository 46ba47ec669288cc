# The display file's writer and reader, together.
panel_add_test(NAME platform_display_file_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_file_test.cpp
                       ${PROJECT_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS panel_display_file test_wait LABELS threaded)
target_include_directories(platform_display_file_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

# The display file's writer and reader, together.
panel_add_test(NAME platform_display_file_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_file_test.cpp
               LIBS panel_display_file panel_test_support LABELS threaded)

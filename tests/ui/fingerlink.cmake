panel_add_test(NAME ui_fingerlink_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fingerlink_test.cpp
               LIBS fingerlink tp test_support lvgl)

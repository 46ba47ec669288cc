panel_add_test(NAME ui_setting_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/setting_test.cpp
               LIBS setting lvgl test_support)

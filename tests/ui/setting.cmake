panel_add_test(NAME ui_setting_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/setting_test.cpp
               LIBS panel_setting panel_lvgl panel_test_support)

panel_add_test(NAME ui_fingerlink_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fingerlink_test.cpp
               LIBS panel_fingerlink panel_tp panel_test_support panel_lvgl)

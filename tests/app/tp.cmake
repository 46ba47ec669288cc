panel_add_test(NAME app_tp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tp_test.cpp
               LIBS panel_tp panel_test_support panel_lvgl)

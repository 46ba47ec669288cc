panel_add_test(NAME tools_panel_viewer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_viewer_test.cpp
               LIBS panel_viewer_io tp tp_test_support lvgl)

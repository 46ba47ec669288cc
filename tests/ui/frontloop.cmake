panel_add_test(NAME ui_frontloop_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/frontloop_test.cpp
               LIBS panel_frontloop panel_preview panel_setting panel_gpio panel_compositor panel_fingerlink panel_tp panel_linkage panel_camfeed
                    panel_screenout panel_lvgl panel_test_framework
               LABELS threaded)

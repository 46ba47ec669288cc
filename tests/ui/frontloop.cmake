panel_add_test(NAME ui_frontloop_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/frontloop_test.cpp
               LIBS frontloop preview setting gpio compositor fingerlink tp linkage camfeed
                    screenout rockit lvgl panel_fault test_support
               LABELS threaded)

panel_add_test(NAME ui_frontloop_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/frontloop_test.cpp
                       ${CMAKE_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS frontloop preview setting gpio compositor fingerlink tp linkage camfeed
                    screenout rockit lvgl panel_fault test_wait
               LABELS threaded)
target_include_directories(ui_frontloop_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/app)

panel_add_test(NAME ui_setting_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/setting_test.cpp
                       ${CMAKE_SOURCE_DIR}/tests/app/lvgl_harness.cpp
               LIBS setting lvgl)
target_include_directories(ui_setting_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/app)

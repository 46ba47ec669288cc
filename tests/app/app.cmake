panel_add_test(NAME app_gpio_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpio_test.cpp
               LIBS panel_gpio panel_test_support)
panel_add_test(NAME app_preview_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_test.cpp
               LIBS panel_preview panel_setting panel_gpio panel_compositor panel_lvgl panel_test_support)

panel_add_c_test(NAME app_panel_values_c_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_values_c_test.c
                         ${CMAKE_CURRENT_LIST_DIR}/preview_c_rig.cpp
                 LIBS panel_preview panel_setting panel_gpio panel_compositor panel_lvgl panel_test_support)

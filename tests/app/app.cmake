panel_add_test(NAME app_gpio_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpio_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/sandbox_root.cpp
               LIBS gpio)
panel_add_test(NAME app_preview_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_harness.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/sandbox_root.cpp
               LIBS preview setting gpio compositor lvgl)

panel_add_c_test(NAME app_panel_values_c_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_values_c_test.c
                         ${CMAKE_CURRENT_LIST_DIR}/preview_c_rig.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/lvgl_harness.cpp
                 LIBS preview setting gpio compositor lvgl)

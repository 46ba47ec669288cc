panel_add_test(NAME lvgl_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_fixture.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_draw_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_event_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_group_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_timer_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_disp_test.cpp
               LIBS lvgl)

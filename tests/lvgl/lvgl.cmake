panel_add_test(NAME lvgl_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_fixture.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_smoke_test.cpp
               LIBS lvgl)

panel_add_test(NAME lvgl_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_fixture.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_screens.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_look_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_draw_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_event_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_group_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_timer_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_disp_test.cpp
               LIBS panel_lvgl)

# The kerning reader is inner to the library; its test reaches its header directly.
panel_add_test(NAME lvgl_kern_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_kern_test.cpp LIBS panel_lvgl)
target_include_directories(lvgl_kern_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/lvgl/src)

find_package(PNG REQUIRED)
panel_program_path(lvgl_snapshot_path lvgl-snapshot)
panel_add_test(NAME lvgl_snapshot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_snapshot_test.cpp
               LIBS PNG::PNG panel_test_support ENV LVGL_SNAPSHOT=${lvgl_snapshot_path})

# Speed goals of the stand-in, measured (not a ctest test): build/bin/lvgl_bench
if(benchmark_FOUND)
    panel_add_benchmark(NAME lvgl_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lvgl_bench.cpp
                        LIBS panel_lvgl Threads::Threads)
endif()

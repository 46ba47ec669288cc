# The compositor's tests share one rig: the display path brought up as camera_panel does.
add_library(compositor_test_rig STATIC ${CMAKE_CURRENT_LIST_DIR}/compositor_rig.cpp)
target_include_directories(compositor_test_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(compositor_test_rig PUBLIC compositor linkage rockit rga_test_pictures lvgl
                      test_wait GTest::gtest)
panel_warnings(compositor_test_rig)

panel_add_test(NAME ui_compositor_table_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor_table_test.cpp
               LIBS compositor LABELS threaded)
foreach(part pass fault port)
    panel_add_test(NAME ui_compositor_${part}_test
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor_${part}_test.cpp
                   LIBS compositor_test_rig LABELS threaded TIMEOUT 600)
    target_include_directories(ui_compositor_${part}_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
endforeach()

# The speed of the compositor's passes: a Google Benchmark program, run by hand (never
# by ctest), built when the library is installed.
if(benchmark_FOUND)
    add_executable(compositor_bench ${CMAKE_CURRENT_LIST_DIR}/compositor_bench.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/compositor_reference.cpp)
    panel_warnings(compositor_bench)
    target_include_directories(compositor_bench SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})
    target_link_libraries(compositor_bench PRIVATE rga rockit benchmark::benchmark
                          ${LIBYUV_LIBRARY})
endif()

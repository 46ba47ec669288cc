# The compositor's tests share one rig: the display path brought up as camera_panel does.
add_library(panel_compositor_test_rig STATIC ${CMAKE_CURRENT_LIST_DIR}/compositor_rig.cpp)
target_include_directories(panel_compositor_test_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(panel_compositor_test_rig PUBLIC panel_compositor panel_linkage panel_rga_test_pictures panel_lvgl
                      panel_test_framework GTest::gtest)
panel_warnings(panel_compositor_test_rig)

panel_add_test(NAME ui_compositor_table_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor_table_test.cpp
               LIBS panel_compositor panel_test_support LABELS threaded)
foreach(part pass fault port)
    panel_add_test(NAME ui_compositor_${part}_test
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor_${part}_test.cpp
                   LIBS panel_compositor_test_rig LABELS threaded TIMEOUT 600)
    target_include_directories(ui_compositor_${part}_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
endforeach()

# The speed of the compositor's passes: a Google Benchmark program, run by hand (never
# by ctest), built when the library is installed and on x86, whose cache-flush
# instruction leaves the camera frames out of the caches as the camera's DMA does.
if(benchmark_FOUND AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_executable(compositor_bench ${CMAKE_CURRENT_LIST_DIR}/compositor_bench.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/compositor_reference.cpp)
    panel_warnings(compositor_bench)
    target_include_directories(compositor_bench SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})
    target_link_libraries(compositor_bench PRIVATE panel_rga panel_rockit benchmark::benchmark
                          ${LIBYUV_LIBRARY})
endif()

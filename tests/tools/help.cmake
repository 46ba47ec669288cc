# --help and -h of every program and script run by hand, and the command lines the
# tools refuse.
panel_add_test(NAME tools_help_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
               LIBS panel_test_wait panel_test_support)
target_compile_definitions(tools_help_test PRIVATE PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tools_help_test lvgl-snapshot panel-snapshot panel-viewer scanout-demo
                 scanout-demo-libdrm stream-camera)
# The benchmarks are declared all over tests/ (panel_add_benchmark); they join the
# test once every folder has declared its own.
function(panel_help_test_benchmarks)
    get_property(benchmarks GLOBAL PROPERTY PANEL_BENCHMARKS)
    if(benchmarks)
        add_dependencies(tools_help_test ${benchmarks})
        list(JOIN benchmarks "," names)
        target_compile_definitions(tools_help_test PRIVATE HELP_TEST_BENCHMARKS="${names}")
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL panel_help_test_benchmarks)
# The RTSP measuring program is a tool of the PC's build only, as
# tests/platform/rtsp/rtsp.cmake builds it.
if(NOT CMAKE_CROSSCOMPILING)
    add_dependencies(tools_help_test rtsp_measure)
    target_compile_definitions(tools_help_test PRIVATE HELP_TEST_PC_TOOLS=1)
endif()

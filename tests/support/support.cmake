# Helpers that tests of several subsystems share.
add_library(panel_test_wait INTERFACE)
target_include_directories(panel_test_wait INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(panel_test_wait INTERFACE GTest::gtest)

add_library(panel_c_check INTERFACE)
target_include_directories(panel_c_check INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})

# What tests of several subsystems share: a sandbox root with the board's touch FIFO
# and GPIO files, standard output and standard error caught and always given back, a
# real LVGL display with a finger, camera_panel's process-wide values, and encoded
# streams looked at through ffprobe.
add_library(panel_test_support STATIC
            ${CMAKE_CURRENT_SOURCE_DIR}/sandbox_root.cpp ${CMAKE_CURRENT_SOURCE_DIR}/touch_sandbox.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/output_capture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/process_counts.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/lvgl_harness.cpp ${CMAKE_CURRENT_SOURCE_DIR}/panel_values.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/venc_probe.cpp)
target_include_directories(panel_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(panel_test_support PUBLIC panel_test_wait panel_lvgl GTest::gtest)
panel_warnings(panel_test_support)

# The media framework started and shut down for a test, from GoogleTest or from C.
add_library(panel_test_framework STATIC ${CMAKE_CURRENT_SOURCE_DIR}/media_framework.cpp)
target_link_libraries(panel_test_framework PUBLIC panel_rockit panel_test_support)
panel_warnings(panel_test_framework)

panel_add_test(NAME support_output_capture_test
               SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/output_capture_test.cpp
               LIBS panel_test_support LABELS threaded)

# The scanout module on the simulated KMS device.
set(scanout_test_dir ${CMAKE_CURRENT_LIST_DIR})
panel_add_test(NAME display_scanout_test
               SOURCES ${scanout_test_dir}/scanout_bo_test.cpp ${scanout_test_dir}/scanout_select_test.cpp
                       ${scanout_test_dir}/scanout_setup_test.cpp ${scanout_test_dir}/scanout_api_test.cpp
                       ${scanout_test_dir}/scanout_fixture.cpp
                       ${PROJECT_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS scanout drm_sim panel_display_file panel_fault)
target_include_directories(display_scanout_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

# The same module on the real libdrm: on a machine without a DRM device it must fail
# cleanly.
panel_add_test(NAME display_scanout_libdrm_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_libdrm_test.cpp
                       ${PROJECT_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS scanout_libdrm)
target_include_directories(display_scanout_libdrm_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

# The demo tool as a process on the simulated device.
panel_add_test(NAME display_scanout_demo_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanout_demo_test.cpp
                       ${PROJECT_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS panel_display_file)
target_include_directories(display_scanout_demo_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
target_compile_definitions(display_scanout_demo_test
                           PRIVATE SCANOUT_DEMO_PATH="$<TARGET_FILE:scanout-demo>")
add_dependencies(display_scanout_demo_test scanout-demo)

# The scanout module on the simulated KMS device.
set(scanout_test_dir ${CMAKE_CURRENT_LIST_DIR})
panel_add_test(NAME display_scanout_test
               SOURCES ${scanout_test_dir}/scanout_bo_test.cpp ${scanout_test_dir}/scanout_select_test.cpp
                       ${scanout_test_dir}/scanout_setup_test.cpp ${scanout_test_dir}/scanout_api_test.cpp
                       ${scanout_test_dir}/scanout_fixture.cpp
               LIBS panel_scanout panel_drm_sim panel_display_file panel_fault panel_test_support)

# The same module on the real libdrm: on a machine without a DRM device it must fail
# cleanly.
panel_add_test(NAME display_scanout_libdrm_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_libdrm_test.cpp
               LIBS panel_scanout_libdrm panel_test_support)

# The demo tool as a process on the simulated device (and both builds' --help).
panel_add_test(NAME display_scanout_demo_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanout_demo_test.cpp
               LIBS panel_display_file panel_test_support)
panel_program_path(scanout_demo_path scanout-demo)
panel_program_path(scanout_demo_libdrm_path scanout-demo-libdrm)
target_compile_definitions(display_scanout_demo_test
                           PRIVATE SCANOUT_DEMO_PATH="${scanout_demo_path}"
                                   SCANOUT_DEMO_LIBDRM_PATH="${scanout_demo_libdrm_path}")
add_dependencies(display_scanout_demo_test scanout-demo scanout-demo-libdrm)

# The module from C, on the simulated device.
panel_add_c_test(NAME display_scanout_c_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanout_c_test.c
                 LIBS panel_scanout)

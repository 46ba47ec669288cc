# The libdrm stand-in and its simulated KMS device.
file(GLOB drm_sim_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/drm/*.cpp)
panel_add_test(NAME platform_drm_test
               SOURCES ${drm_sim_test_sources} ${PROJECT_SOURCE_DIR}/tests/app/sandbox_root.cpp
               LIBS drm_sim panel_display_file LABELS threaded)
target_include_directories(platform_drm_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

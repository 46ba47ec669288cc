# The libdrm stand-in and its simulated KMS device.
file(GLOB drm_sim_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
panel_add_test(NAME platform_drm_test
               SOURCES ${drm_sim_test_sources}
               LIBS panel_drm_sim panel_display_file panel_test_support LABELS threaded)

# The scanout module, built twice from one source: `scanout` on the simulated KMS
# device of platform/drm (tests, the demo), `scanout_libdrm` on the real libdrm, as
# the board links it.
file(GLOB scanout_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scanout*.cpp)

add_library(scanout STATIC ${scanout_sources})
target_include_directories(scanout PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(scanout PUBLIC drm_sim PRIVATE panel_sysroot)
panel_warnings(scanout)

add_library(scanout_libdrm STATIC ${scanout_sources})
target_include_directories(scanout_libdrm PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(scanout_libdrm PUBLIC PkgConfig::LIBDRM PRIVATE panel_sysroot)
panel_warnings(scanout_libdrm)

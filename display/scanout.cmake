# The scanout module, built twice from one source on the host: `panel_scanout` on the
# simulated KMS device of platform/drm (tests, the demo), `panel_scanout_libdrm` on the real
# libdrm, as the board links it. The board build makes `panel_scanout` on libdrm alone.
file(GLOB scanout_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/scanout*.cpp)

function(scanout_module name drm)
    add_library(${name} STATIC ${scanout_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(${name} PUBLIC ${drm} PRIVATE panel_sysroot)
    panel_warnings(${name})
endfunction()

if(PANEL_PLATFORM STREQUAL "board")
    scanout_module(panel_scanout PkgConfig::LIBDRM)
else()
    scanout_module(panel_scanout panel_drm_sim)
    scanout_module(panel_scanout_libdrm PkgConfig::LIBDRM)
endif()

# The libdrm stand-in: the part of libdrm that the scanout module calls, over a
# simulated KMS device. It implements libdrm's own interface (xf86drm.h,
# xf86drmMode.h from libdrm-dev), whose headers it uses; it never links libdrm.
pkg_check_modules(LIBDRM REQUIRED IMPORTED_TARGET GLOBAL libdrm)

file(GLOB drm_sim_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_drm_sim STATIC ${drm_sim_sources})
target_include_directories(panel_drm_sim PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${LIBDRM_INCLUDE_DIRS})
target_link_libraries(panel_drm_sim PUBLIC panel_fault PRIVATE panel_sysroot panel_display_file
                      Threads::Threads)
# A kernel decides what a mapping of its device gives; here sim_map.cpp does, for every
# mmap64 and mmap call of the program that links the stand-in (board code, stand-ins,
# tests), without a change to the caller.
target_link_options(panel_drm_sim INTERFACE -Wl,--wrap=mmap64 -Wl,--wrap=mmap
                    -Wl,--undefined=__wrap_mmap64 -Wl,--undefined=__wrap_mmap)
panel_warnings(panel_drm_sim)

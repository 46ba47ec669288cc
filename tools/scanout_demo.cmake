# scanout-demo: a moving test picture through the scanout module; on the simulated
# device (shown by panel-viewer through the display file), and on the real libdrm for
# a board or a PC with a DRM device (not run by the tests).
set(scanout_demo_dir ${CMAKE_CURRENT_LIST_DIR}/scanout-demo)
add_library(panel_scanout_demo_picture STATIC ${scanout_demo_dir}/demo_picture.cpp)
target_include_directories(panel_scanout_demo_picture PUBLIC ${scanout_demo_dir})
panel_warnings(panel_scanout_demo_picture)

add_executable(scanout-demo ${scanout_demo_dir}/main.cpp)
target_link_libraries(scanout-demo PRIVATE panel_scanout panel_scanout_demo_picture)
panel_warnings(scanout-demo)

add_executable(scanout-demo-libdrm ${scanout_demo_dir}/main.cpp)
target_link_libraries(scanout-demo-libdrm PRIVATE panel_scanout_libdrm panel_scanout_demo_picture)
panel_warnings(scanout-demo-libdrm)

# scanout-demo: a moving test picture through the scanout module; on the simulated
# device (shown by panel-viewer through the display file), and on the real libdrm for
# a board or a PC with a DRM device (not run by the tests).
set(scanout_demo_dir ${CMAKE_CURRENT_LIST_DIR}/scanout-demo)
add_library(panel_scanout_demo_picture STATIC ${scanout_demo_dir}/demo_picture.cpp
                                              ${scanout_demo_dir}/demo_usage.cpp)
target_include_directories(panel_scanout_demo_picture PUBLIC ${scanout_demo_dir})
panel_warnings(panel_scanout_demo_picture)

# One program, twice: SCANOUT_DEMO_SIMULATED tells its --help which device it runs on.
function(scanout_demo name scanout simulated)
    add_executable(${name} ${scanout_demo_dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${scanout} panel_scanout_demo_picture)
    target_compile_definitions(${name} PRIVATE SCANOUT_DEMO_SIMULATED=${simulated})
    panel_warnings(${name})
endfunction()

scanout_demo(scanout-demo panel_scanout 1)
scanout_demo(scanout-demo-libdrm panel_scanout_libdrm 0)

add_library(panel_sysroot STATIC sysroot.cpp)
target_include_directories(panel_sysroot PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
panel_warnings(panel_sysroot)

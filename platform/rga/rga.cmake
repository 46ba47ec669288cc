# The 2D engine stand-in (librga's im2d interface), on the CPU with libyuv.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)

file(GLOB rga_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_rga STATIC ${rga_sources})
target_include_directories(panel_rga PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(panel_rga SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})
# Buffers of the media framework are worked on through its own mapping of them.
target_link_libraries(panel_rga PUBLIC panel_fault PRIVATE panel_rockit ${LIBYUV_LIBRARY} Threads::Threads)
panel_warnings(panel_rga)
# Loops written for the compiler's vectoriser.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/scale_thirds.cpp PROPERTIES COMPILE_OPTIONS -O3)

# The RTSP server library stand-in: an RTSP server of its own on POSIX sockets.
file(GLOB rtsp_demo_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_rtsp_demo STATIC ${rtsp_demo_sources})
target_include_directories(panel_rtsp_demo PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(panel_rtsp_demo PUBLIC panel_fault PRIVATE Threads::Threads)
panel_warnings(panel_rtsp_demo)

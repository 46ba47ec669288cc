# ISP image control: every source of this folder belongs to the module.
file(GLOB isp_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(panel_isp STATIC ${isp_sources})
target_include_directories(panel_isp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_isp PUBLIC panel_rkaiq panel_rk_param panel_rockit)
panel_warnings(panel_isp)

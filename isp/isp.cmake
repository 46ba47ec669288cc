# ISP image control: every source of this folder belongs to the module.
file(GLOB isp_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(isp STATIC ${isp_sources})
target_include_directories(isp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(isp PUBLIC rkaiq rk_param rockit)
panel_warnings(isp)

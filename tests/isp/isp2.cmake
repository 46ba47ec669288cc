# Tests of the exposure, backlight, enhancement and focus properties of the ISP
# module and the round trip of every property through the store.
add_library(panel_isp_property_support STATIC ${CMAKE_CURRENT_LIST_DIR}/isp_property_support.cpp)
target_link_libraries(panel_isp_property_support PUBLIC panel_isp_test_support panel_rkaiq panel_rk_param)
panel_warnings(panel_isp_property_support)

panel_add_test(NAME isp_property_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/isp_exposure_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_backlight_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_enhance_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_focus_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_property_roundtrip_test.cpp
               LIBS panel_isp_property_support)

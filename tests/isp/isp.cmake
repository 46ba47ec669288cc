# Tests of the ISP module over its stand-ins (parameter store, camera engine).
add_library(panel_isp_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/isp_test_support.cpp)
target_include_directories(panel_isp_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_isp_test_support PUBLIC panel_isp panel_test_support GTest::gtest)
panel_warnings(panel_isp_test_support)

panel_add_test(NAME isp_core_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/isp_guard_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_adjustment_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_engine_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_group_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_scene_test.cpp
               LIBS panel_isp_test_support)

panel_add_c_test(NAME isp_c_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/isp_c_test.c LIBS panel_isp
                 ENV rt_log_level=2)

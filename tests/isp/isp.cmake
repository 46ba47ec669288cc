# Tests of the ISP module and of its stand-ins (parameter store, camera engine).
add_library(isp_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/isp_test_support.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/param_test_support.cpp)
target_include_directories(isp_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(isp_test_support PUBLIC isp GTest::gtest)
panel_warnings(isp_test_support)

panel_add_test(NAME isp_param_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_store_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_file_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_handwritten_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_damaged_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_shared_test.cpp
               LIBS isp_test_support rk_param ${INIPARSER_LIBRARY} LABELS threaded)
# The file tests read the store's file with iniparser, the reference reader.
target_include_directories(isp_param_test PRIVATE ${INIPARSER_INCLUDE_DIR})

panel_add_test(NAME isp_aiq_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/aiq_sysctl_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/aiq_attr_test.cpp
               LIBS rkaiq LABELS threaded)
# The registry tests reach the stand-in's internal header.
target_include_directories(isp_aiq_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/aiq)

panel_add_test(NAME isp_core_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/isp_guard_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_adjustment_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_engine_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_group_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/isp_scene_test.cpp
               LIBS isp_test_support)

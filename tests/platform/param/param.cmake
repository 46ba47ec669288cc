# The parameter store stand-in; a private directory per test for its file.
add_library(panel_param_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/param_test_support.cpp)
target_include_directories(panel_param_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_param_test_support PUBLIC panel_rk_param panel_fault panel_test_support GTest::gtest)
panel_warnings(panel_param_test_support)

panel_add_test(NAME isp_param_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_store_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_file_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_handwritten_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_damaged_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/param_shared_test.cpp
               LIBS panel_param_test_support panel_rk_param ${INIPARSER_LIBRARY} LABELS threaded)
# The file tests read the store's file with iniparser, the reference reader.
target_include_directories(isp_param_test PRIVATE ${INIPARSER_INCLUDE_DIR})

add_library(tp_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/tp_sandbox.cpp)
target_include_directories(tp_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tp_test_support PUBLIC GTest::gtest)
panel_warnings(tp_test_support)

panel_add_test(NAME app_tp_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tp_test.cpp
               LIBS tp tp_test_support lvgl)

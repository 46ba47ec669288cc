# The camera engine stand-in: its system calls, attributes and attribute families.
panel_add_test(NAME isp_aiq_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/aiq_sysctl_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/aiq_attr_test.cpp
               LIBS panel_rkaiq LABELS threaded)
# The registry tests reach the stand-in's internal header.
target_include_directories(isp_aiq_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/aiq)
panel_add_test(NAME isp_aiq_family_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/aiq_family_test.cpp
               LIBS panel_rkaiq panel_fault)

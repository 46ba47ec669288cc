panel_add_test(NAME platform_sysroot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sysroot_test.cpp
               LIBS panel_sysroot panel_test_support)

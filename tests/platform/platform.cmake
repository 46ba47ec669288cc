panel_add_test(NAME platform_sysroot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sysroot_test.cpp
               LIBS panel_sysroot)
panel_add_test(NAME platform_fault_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_inject_test.cpp
               LIBS panel_fault LABELS threaded)
panel_add_test(NAME mpi_core_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_log_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_mb_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_cal_test.cpp
               LIBS rockit LABELS threaded)

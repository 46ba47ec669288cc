panel_add_test(NAME mpi_vi_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_vi_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS rockit LABELS threaded)
panel_add_test(NAME mpi_vo_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_vo_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS rockit LABELS threaded)
panel_add_test(NAME mpi_bind_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_bind_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS rockit LABELS threaded)
target_include_directories(mpi_bind_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/mpi)
panel_add_test(NAME mpi_venc_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_venc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/venc_probe.cpp
               LIBS rockit LABELS threaded)

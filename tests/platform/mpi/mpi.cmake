panel_add_test(NAME mpi_vi_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_vi_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS panel_test_framework LABELS threaded)
panel_add_test(NAME mpi_vo_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_vo_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS panel_test_framework LABELS threaded)
panel_add_test(NAME mpi_bind_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_bind_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS panel_test_framework LABELS threaded)
target_include_directories(mpi_bind_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/mpi)
panel_add_test(NAME mpi_venc_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_venc_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS panel_test_framework LABELS threaded)
if(benchmark_FOUND)
    add_executable(venc_bench ${CMAKE_CURRENT_LIST_DIR}/venc_bench.cpp)
    target_include_directories(venc_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/mpi)
    # Beside the stand-in, libx264 on its own.
    pkg_check_modules(X264 REQUIRED IMPORTED_TARGET x264)
    target_link_libraries(venc_bench PRIVATE panel_rockit PkgConfig::X264 benchmark::benchmark)
    panel_warnings(venc_bench)
    add_executable(sensor_y4m_bench ${CMAKE_CURRENT_LIST_DIR}/sensor_y4m_bench.cpp)
    target_include_directories(sensor_y4m_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/mpi)
    target_link_libraries(sensor_y4m_bench PRIVATE panel_rockit benchmark::benchmark)
    panel_warnings(sensor_y4m_bench)
endif()
panel_add_test(NAME mpi_vpss_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_vpss_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_vpss_frames_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_vpss_rate_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_vpss_test_util.cpp ${CMAKE_CURRENT_LIST_DIR}/mpi_test_util.cpp
               LIBS panel_test_framework LABELS threaded)
target_include_directories(mpi_vpss_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/mpi)
panel_add_test(NAME mpi_core_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpi_log_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_mb_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mpi_cal_test.cpp
               LIBS panel_test_framework LABELS threaded)
panel_add_test(NAME mpi_measure_encoder_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_encoder_test.cpp LIBS panel_test_support)
target_compile_definitions(mpi_measure_encoder_test
                           PRIVATE MEASURE_ENCODER="${CMAKE_CURRENT_LIST_DIR}/measure-encoder")

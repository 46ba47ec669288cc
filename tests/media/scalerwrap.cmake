set(scalerwrap_wrapped CreateGrp DestroyGrp StartGrp StopGrp SetChnAttr EnableChn DisableChn
    EnableBackupFrame DisableBackupFrame)
panel_add_test(NAME media_scalerwrap_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/scalerwrap_test.cpp
               LIBS panel_scalerwrap panel_camfeed panel_test_framework ${LIBYUV_LIBRARY} LABELS threaded ENV rt_log_level=2)
target_include_directories(media_scalerwrap_test SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})
# Every VPSS call the wrapper makes is recorded on its way to the stand-in.
foreach(call ${scalerwrap_wrapped})
    target_link_options(media_scalerwrap_test PRIVATE -Wl,--wrap=RK_MPI_VPSS_${call})
endforeach()

panel_add_c_test(NAME media_scalerwrap_c_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/scalerwrap_c_test.c
                 LIBS panel_scalerwrap panel_test_framework ENV rt_log_level=2)

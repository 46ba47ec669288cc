# camera_panel run as a process in a sandbox root. Labelled threaded so that the
# ThreadSanitizer build runs its own camera_panel through the same tests; on a machine
# with every core busy that run has taken five minutes.
panel_add_test(NAME e2e_panel_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_e2e_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/panel_process.cpp
               LIBS panel_test_support panel_display_file LABELS threaded TIMEOUT 900)
target_include_directories(e2e_panel_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
panel_program_path(camera_panel_path camera_panel)
target_compile_definitions(e2e_panel_test PRIVATE CAMERA_PANEL_PATH="${camera_panel_path}")
add_dependencies(e2e_panel_test camera_panel)

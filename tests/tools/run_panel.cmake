# scripts/run-panel on the programs of this build (--bin), in sandboxes of its own.
panel_add_test(NAME tools_run_panel_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_panel_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
               LIBS panel_test_wait panel_test_support)
target_compile_definitions(tools_run_panel_test PRIVATE
                           RUN_PANEL_PATH="${PROJECT_SOURCE_DIR}/scripts/run-panel")
add_dependencies(tools_run_panel_test camera_panel panel-viewer panel-snapshot)

panel_add_test(NAME platform_fault_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_inject_test.cpp
               LIBS panel_fault LABELS threaded)

panel_add_test(NAME rga_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rga_buffer_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_rotate_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_blend_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_threads_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_pictures.cpp
               LIBS rga LABELS threaded)

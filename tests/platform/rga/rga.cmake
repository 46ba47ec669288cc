# Pictures in shared-memory buffers: shared by the tests of the RGA's users too.
add_library(panel_rga_test_pictures STATIC ${CMAKE_CURRENT_LIST_DIR}/rga_pictures.cpp)
target_include_directories(panel_rga_test_pictures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_rga_test_pictures PUBLIC panel_rga GTest::gtest)
panel_warnings(panel_rga_test_pictures)

panel_add_test(NAME rga_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/rga_buffer_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_rotate_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_blend_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_threads_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/rga_kernels_test.cpp
               LIBS panel_rga_test_pictures panel_test_framework ${LIBYUV_LIBRARY} LABELS threaded)
# The kernels' test converts its references as the engine does, with libyuv.
target_include_directories(rga_test SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})

add_library(panel_fault STATIC fault_inject.cpp)
target_include_directories(panel_fault PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(panel_fault PUBLIC Threads::Threads)
panel_warnings(panel_fault)

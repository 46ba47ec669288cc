# The camera engine stand-in. Every source of this folder belongs to it, one file
# per family of operations; new families join by being added here.
file(GLOB rkaiq_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_rkaiq STATIC ${rkaiq_sources})
target_include_directories(panel_rkaiq PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(panel_rkaiq PUBLIC panel_fault PRIVATE Threads::Threads)
panel_warnings(panel_rkaiq)

# The key/value parameter store stand-in, over iniparser.
file(GLOB rk_param_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_rk_param STATIC ${rk_param_sources})
target_include_directories(panel_rk_param PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
find_path(INIPARSER_INCLUDE_DIR iniparser.h PATH_SUFFIXES iniparser REQUIRED)
find_library(INIPARSER_LIBRARY iniparser REQUIRED)
target_include_directories(panel_rk_param PRIVATE ${INIPARSER_INCLUDE_DIR})
target_link_libraries(panel_rk_param PUBLIC panel_fault PRIVATE ${INIPARSER_LIBRARY} Threads::Threads)
panel_warnings(panel_rk_param)

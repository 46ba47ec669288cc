add_library(panel_tp STATIC ${CMAKE_CURRENT_LIST_DIR}/tp.cpp)
target_include_directories(panel_tp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_tp PUBLIC panel_lvgl PRIVATE panel_sysroot)
panel_warnings(panel_tp)

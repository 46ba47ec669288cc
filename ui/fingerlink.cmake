add_library(panel_fingerlink STATIC ${CMAKE_CURRENT_LIST_DIR}/fingerlink.cpp)
target_include_directories(panel_fingerlink PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_fingerlink PUBLIC panel_lvgl panel_tp)
panel_warnings(panel_fingerlink)

add_library(fingerlink STATIC ${CMAKE_CURRENT_LIST_DIR}/fingerlink.cpp)
target_include_directories(fingerlink PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fingerlink PUBLIC lvgl tp)
panel_warnings(fingerlink)

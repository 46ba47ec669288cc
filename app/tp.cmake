add_library(tp STATIC ${CMAKE_CURRENT_LIST_DIR}/tp.cpp)
target_include_directories(tp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tp PUBLIC lvgl PRIVATE panel_sysroot)
panel_warnings(tp)

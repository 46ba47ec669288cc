# Until the compositor and the touch reader are in the tree, only the modules that
# need neither are built.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/compositor.cmake OR NOT EXISTS ${CMAKE_SOURCE_DIR}/app/tp.cmake)
    return()
endif()
# The live-preview screen. It reads g_sensor_id, which camera_panel's main unit
# defines (tests define their own).
add_library(preview STATIC ${CMAKE_CURRENT_LIST_DIR}/preview.cpp)
target_include_directories(preview PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(preview PUBLIC lvgl PRIVATE compositor setting gpio)
panel_warnings(preview)

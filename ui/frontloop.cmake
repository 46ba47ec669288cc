# Until the compositor and the touch reader are in the tree, only the modules that
# need neither are built.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/compositor.cmake OR NOT EXISTS ${CMAKE_SOURCE_DIR}/app/tp.cmake)
    return()
endif()
# LVGL start-up and the UI loop. It opens the preview of the app folder.
add_library(frontloop STATIC ${CMAKE_CURRENT_LIST_DIR}/frontloop.cpp)
target_include_directories(frontloop PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(frontloop PUBLIC lvgl PRIVATE compositor fingerlink preview)
panel_warnings(frontloop)

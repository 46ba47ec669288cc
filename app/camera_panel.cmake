# The panel program: the main program's units with the UI shell's modules and the
# media pipeline's display path, on rockit, LVGL and librga.
add_executable(camera_panel ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(camera_panel PRIVATE
    tp preview gpio
    frontloop compositor fingerlink setting
    linkage camfeed screenout
    rockit lvgl rga)
panel_warnings(camera_panel)

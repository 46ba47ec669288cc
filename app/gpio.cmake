# Sysfs GPIO outputs, private to the preview screen.
add_library(panel_gpio STATIC ${CMAKE_CURRENT_LIST_DIR}/gpio.cpp)
target_include_directories(panel_gpio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_gpio PRIVATE panel_sysroot)
panel_warnings(panel_gpio)

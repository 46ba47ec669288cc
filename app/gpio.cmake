# Sysfs GPIO outputs, private to the preview screen.
add_library(gpio STATIC ${CMAKE_CURRENT_LIST_DIR}/gpio.cpp)
target_include_directories(gpio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(gpio PRIVATE panel_sysroot)
panel_warnings(gpio)

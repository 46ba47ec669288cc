panel_add_test(NAME app_gpio_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpio_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/sandbox_root.cpp
               LIBS gpio)
# Until the compositor and the touch reader are in the tree, only the modules that
# need neither are built.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/compositor.cmake OR NOT EXISTS ${CMAKE_SOURCE_DIR}/app/tp.cmake)
    return()
endif()
panel_add_test(NAME app_preview_test
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_test.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/lvgl_harness.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/sandbox_root.cpp
               LIBS preview setting gpio compositor lvgl)

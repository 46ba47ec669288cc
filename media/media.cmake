# The media pipeline's display-path modules: one static library per deliverable.
foreach(module camfeed screenout linkage)
    add_library(${module} STATIC ${CMAKE_CURRENT_LIST_DIR}/${module}.cpp)
    target_include_directories(${module} PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(${module} PUBLIC rockit)
    panel_warnings(${module})
endforeach()
target_link_libraries(linkage PUBLIC camfeed screenout)

# The media pipeline's display-path modules: one static library per deliverable, and
# the media context record's pointer that they share.
add_library(media_ctx STATIC ${CMAKE_CURRENT_LIST_DIR}/rockit_ctx.cpp)
target_include_directories(media_ctx PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(media_ctx PUBLIC rockit)
panel_warnings(media_ctx)

foreach(module camfeed screenout linkage)
    add_library(${module} STATIC ${CMAKE_CURRENT_LIST_DIR}/${module}.cpp)
    target_link_libraries(${module} PUBLIC media_ctx)
    panel_warnings(${module})
endforeach()
target_link_libraries(linkage PUBLIC camfeed screenout)
# The streaming pipe lives in linkage too; programs that do not call it do not pull it in.
target_sources(linkage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/linkage_stream.cpp)
target_link_libraries(linkage PUBLIC streamcast)

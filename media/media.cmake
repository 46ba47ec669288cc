# The media pipeline's display-path modules: one static library per deliverable, and
# the media context record's pointer that they share.
add_library(panel_media_ctx STATIC ${CMAKE_CURRENT_LIST_DIR}/rockit_ctx.cpp)
target_include_directories(panel_media_ctx PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(panel_media_ctx PUBLIC panel_rockit)
panel_warnings(panel_media_ctx)

foreach(module camfeed screenout linkage)
    add_library(panel_${module} STATIC ${CMAKE_CURRENT_LIST_DIR}/${module}.cpp)
    target_link_libraries(panel_${module} PUBLIC panel_media_ctx)
    panel_warnings(panel_${module})
endforeach()
target_link_libraries(panel_linkage PUBLIC panel_camfeed panel_screenout)
# The streaming pipe, the other part of linkage, with the encoder channel and the RTSP
# session under it: a library of its own, which camera_panel neither links nor builds.
add_library(panel_linkage_stream STATIC ${CMAKE_CURRENT_LIST_DIR}/linkage_stream.cpp)
target_link_libraries(panel_linkage_stream PUBLIC panel_linkage panel_streamcast)
panel_warnings(panel_linkage_stream)

# The media framework stand-in. Every source of this folder belongs to it, so new
# modules (camera input, video output, ...) join by being added here.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)

file(GLOB rockit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
add_library(panel_rockit STATIC ${rockit_sources})
target_include_directories(panel_rockit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The encoder's codecs: x264, x265 and libjpeg(-turbo); libyuv for the pictures.
pkg_check_modules(X264 REQUIRED IMPORTED_TARGET x264)
pkg_check_modules(X265 REQUIRED IMPORTED_TARGET x265)
find_package(JPEG REQUIRED)
target_include_directories(panel_rockit SYSTEM PRIVATE ${LIBYUV_INCLUDE_DIR})
target_link_libraries(panel_rockit PUBLIC panel_fault PRIVATE panel_sysroot panel_display_file
                      ${LIBYUV_LIBRARY} PkgConfig::X264 PkgConfig::X265 JPEG::JPEG
                      Threads::Threads)
panel_warnings(panel_rockit)

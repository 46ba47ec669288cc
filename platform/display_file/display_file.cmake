# The display file: its layout, the writer that the stand-ins showing a picture share
# (the media framework's video output and the simulated DRM device), and the reader
# of the tools and tests.
add_library(panel_display_file STATIC display_file_writer.cpp display_file_reader.cpp)
target_include_directories(panel_display_file PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
panel_warnings(panel_display_file)

# The board's own libraries behind the board code (PANEL_PLATFORM=board), under the
# target names the board code links, in place of the stand-ins under platform/.
#
# Each is found through its pkg-config module, or else as a library file and the
# umbrella header the board code includes, on CMake's search paths (a board toolchain
# file's CMAKE_SYSROOT / CMAKE_FIND_ROOT_PATH, or CMAKE_PREFIX_PATH pointing at the
# board SDK). The umbrella headers are the board build's own: each includes the
# SDK's headers of its library. A library that is missing gets one error naming what
# was looked for, and the configuration fails: this build never links the stand-ins
# in a board library's place.

# target      pkg-config module  library  umbrella header
set(panel_board_libraries
    "panel_rockit     rockit             rockit   rockit.h"
    "panel_rga        librga             rga      rga_im2d.h"
    "panel_lvgl       lvgl               lvgl     lvgl.h"
    "panel_rkaiq      rkaiq              rkaiq    rkaiq.h"
    "panel_rk_param   rk_param           rk_param rk_param.h"
    "panel_rtsp_demo  rtsp_demo          rtsp_demo rtsp_demo.h"
    "panel_libdrm     libdrm             drm      xf86drm.h")

# Makes `target` an imported library from its pkg-config module or from the search
# paths; sets `found_var` to TRUE or FALSE, and reports what is missing.
function(panel_board_library target module library header found_var)
    string(TOUPPER "PANEL_BOARD_${target}" prefix)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
    if(${prefix}_FOUND)
        add_library(${target} INTERFACE IMPORTED GLOBAL)
        target_link_libraries(${target} INTERFACE PkgConfig::${prefix})
        set(${found_var} TRUE PARENT_SCOPE)
        return()
    endif()
    find_library(${prefix}_LIBRARY ${library})
    find_path(${prefix}_INCLUDE_DIR ${header})
    if(NOT ${prefix}_LIBRARY OR NOT ${prefix}_INCLUDE_DIR)
        message(SEND_ERROR "board library ${target} not found: neither pkg-config module "
                           "\"${module}\" nor lib${library} with ${header} (point "
                           "CMAKE_PREFIX_PATH or the toolchain's sysroot at the board SDK)")
        set(${found_var} FALSE PARENT_SCOPE)
        return()
    endif()
    add_library(${target} UNKNOWN IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${prefix}_LIBRARY}
                          INTERFACE_INCLUDE_DIRECTORIES ${${prefix}_INCLUDE_DIR})
    set(${found_var} TRUE PARENT_SCOPE)
endfunction()

set(panel_board_missing)
foreach(row ${panel_board_libraries})
    string(REGEX REPLACE " +" ";" fields "${row}")
    panel_board_library(${fields} found)
    if(NOT found)
        list(GET fields 0 target)
        list(APPEND panel_board_missing ${target})
    endif()
endforeach()
if(panel_board_missing)
    list(JOIN panel_board_missing ", " missing)
    message(FATAL_ERROR "PANEL_PLATFORM=board: missing board libraries (see above): ${missing}")
endif()
# The name the scanout module links, as on the host.
add_library(PkgConfig::LIBDRM ALIAS panel_libdrm)

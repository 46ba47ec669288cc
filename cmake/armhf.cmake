# Toolchain file: the host platform (or the board code) built for ARMv7 hard-float,
# 32-bit, with Debian's arm-linux-gnueabihf cross compiler against the :armhf
# libraries that scripts/setup installs beside the PC's (multiarch), and run through
# qemu-user:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# The libraries live in the host's own tree, under the multiarch directories.
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# pkg-config sees the armhf .pc files only, never the PC's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# CTest (and every test that starts one of the project's programs) runs the armhf
# binaries through qemu-user. The armhf dynamic loader and libraries are where
# multiarch puts them in the host's root, so qemu needs no -L.
find_program(PANEL_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PANEL_QEMU_ARM})

# GCC's notes that a parameter's passing changed in GCC 7.1 concern only code mixed
# with objects built by GCC older than 7; nothing here is, and they bury real warnings.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

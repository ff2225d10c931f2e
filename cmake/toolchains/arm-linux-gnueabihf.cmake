# SPDX-License-Identifier: MIT
# 32-bit ARM Linux (hard-float EABI) with Debian's cross compilers, packages
# gcc-arm-linux-gnueabihf and g++-arm-linux-gnueabihf. Target programs run on
# the desk under qemu-arm (package qemu-user), which CTest and GoogleTest
# discovery call through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -B build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(AR0330_CROSS_TRIPLE arm-linux-gnueabihf)
# Debian's multiarch cross root: the target's C library and loader live here.
set(AR0330_CROSS_ROOT /usr/${AR0330_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${AR0330_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${AR0330_CROSS_TRIPLE}-g++)
# GCC notes that the passing of some C++ library types changed in GCC 7.1; no
# code built here exchanges such types with code from older compilers.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# readelf, nm, strip and objcopy are found from the compiler's prefix
# (CMAKE_READELF, CMAKE_NM, CMAKE_STRIP, CMAKE_OBJCOPY).

# qemu-arm -L then finds the target's ld-linux-armhf.so.3 and libc.
set(AR0330_TARGET_ROOT ${AR0330_CROSS_ROOT})
include(${CMAKE_CURRENT_LIST_DIR}/arm-target-root.cmake)

# SPDX-License-Identifier: MIT
# Shared by the ARM toolchain files (not a toolchain file itself): libraries
# and headers are looked up in the target's root AR0330_TARGET_ROOT only,
# programs on the desk; the target's programs run under qemu-arm
# (package qemu-user), whose -L makes the loader the program asks for and the
# loader's library folders point into that root. CTest and GoogleTest
# discovery call it through CMAKE_CROSSCOMPILING_EMULATOR. An emulator set on
# the command line or in the cache is taken as it is, and set empty it means
# none; AR0330_QEMU_ARM set empty also means none.
set(CMAKE_FIND_ROOT_PATH "${AR0330_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's cross root holds the target's C library only. Packages are looked
# up there first, then on the desk, whose multiarch folders keep the
# target's apart and whose architecture-independent ones (the header-only
# CLI11 and nlohmann/json of the desk kit) serve every target.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

if(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
    find_program(AR0330_QEMU_ARM NAMES qemu-arm qemu-arm-static
                 DOC "User-mode emulator that runs the target's test programs")
    if(AR0330_QEMU_ARM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${AR0330_QEMU_ARM} -L ${AR0330_TARGET_ROOT})
    endif()
endif()

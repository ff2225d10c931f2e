# SPDX-License-Identifier: MIT
# 32-bit ARM Linux (hard-float EABI) on uClibc-ng 1.0.35, the camera's kind of
# C library, with Debian's arm-linux-gnueabihf cross compilers. The compilers
# see uClibc-ng's headers and the kernel's only, and programs link with
# uClibc-ng's start files, libc and loader, nothing of glibc, whatever flags
# the build is given. Programs run under qemu-arm with uClibc-ng's own
# dynamic loader.
#
# The sysroot is built by tools/uclibc/build-sysroot (packages uclibc-source
# and linux-libc-dev-armhf-cross) when it is missing:
#
#   cmake -B build/arm-uclibc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-uclibc-ng.cmake
#         [-DAR0330_UCLIBC_SYSROOT=<folder>]
#
# Only C++ headers reach the driver, no libstdc++ library: Debian builds none
# for uClibc-ng. Builds with this file set AR0330_UCLIBC, which keeps the
# GoogleTest suites out.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(AR0330_CROSS_TRIPLE arm-linux-gnueabihf)
# A cache entry, as a packager would set it (option() in the project).
set(AR0330_UCLIBC ON CACHE BOOL "Target C library without libstdc++ (uClibc-ng)" FORCE)
get_filename_component(_ar0330_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT AR0330_UCLIBC_SYSROOT)
    set(AR0330_UCLIBC_SYSROOT "${_ar0330_source_dir}/build/uclibc-ng-1.0.35-armhf")
endif()
set(AR0330_UCLIBC_SYSROOT "${AR0330_UCLIBC_SYSROOT}" CACHE PATH
    "uClibc-ng sysroot, built by tools/uclibc/build-sysroot when missing")
# try_compile projects read this file again and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AR0330_UCLIBC_SYSROOT)

set(_ar0330_sysroot "${AR0330_UCLIBC_SYSROOT}")
# A sysroot made before a change of tools/uclibc/armhf.config is built again:
# build-sysroot keeps the configuration it built with.
set(_ar0330_stale OFF)
set(_ar0330_marker "${_ar0330_sysroot}/.uclibc-ng-sysroot")
if(EXISTS "${_ar0330_marker}")
    file(STRINGS "${_ar0330_marker}" _ar0330_built)
    file(STRINGS "${_ar0330_source_dir}/tools/uclibc/armhf.config" _ar0330_wanted
         REGEX "^([A-Z0-9_]+=|# [A-Z0-9_]+ is not set$)")
    foreach(_ar0330_line IN LISTS _ar0330_wanted)
        if(NOT _ar0330_line IN_LIST _ar0330_built)
            set(_ar0330_stale ON)
        endif()
    endforeach()
endif()
if(NOT EXISTS "${_ar0330_sysroot}/lib/libc.so.0" OR _ar0330_stale)
    message(STATUS "Building the uClibc-ng sysroot in ${_ar0330_sysroot}")
    execute_process(COMMAND "${_ar0330_source_dir}/tools/uclibc/build-sysroot"
                            "${_ar0330_sysroot}"
                    RESULT_VARIABLE _ar0330_result)
    if(NOT _ar0330_result EQUAL 0)
        message(FATAL_ERROR "The uClibc-ng sysroot could not be built")
    endif()
endif()

set(CMAKE_SYSROOT "${_ar0330_sysroot}")

# The compiler's own headers (stddef.h, stdarg.h, ...) and libstdc++'s.
set(_ar0330_gcc ${AR0330_CROSS_TRIPLE}-gcc)
execute_process(COMMAND ${_ar0330_gcc} -print-file-name=include
                OUTPUT_VARIABLE _ar0330_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${_ar0330_gcc} -dumpversion
                OUTPUT_VARIABLE _ar0330_gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_ar0330_cxx_include /usr/${AR0330_CROSS_TRIPLE}/include/c++/${_ar0330_gcc_version})

# The compilers are small wrappers around Debian's, so that no flag a user or
# a build system sets (CMAKE_<LANG>_FLAGS, CFLAGS, ...) can drop these:
# -nostdinc drops every default include folder, glibc's among them, and the C
# library's headers come from the sysroot only. C++ first reads the project's
# corrections to libstdc++'s glibc configuration, then libstdc++. -B puts the
# sysroot's start files (crt1.o, Scrt1.o, crti.o, crtn.o) and libraries ahead
# of the cross root's glibc ones; the compiler's crtbegin and crtend and libgcc
# still come from GCC, libgcc linked statically. Programs ask for uClibc-ng's
# loader.
set(_ar0330_c_includes -isystem ${_ar0330_gcc_include} -isystem ${_ar0330_sysroot}/usr/include)
set(_ar0330_cxx_includes
    -isystem ${_ar0330_source_dir}/tools/uclibc/include -isystem ${_ar0330_cxx_include}
    -isystem ${_ar0330_cxx_include}/${AR0330_CROSS_TRIPLE})
set(_ar0330_link
    -B${_ar0330_sysroot}/usr/lib/ -L${_ar0330_sysroot}/lib -static-libgcc
    -Wl,--dynamic-linker=/lib/ld-uClibc.so.1)
set(_ar0330_wrappers ${CMAKE_BINARY_DIR}/uclibc-ng-compilers)
foreach(lang C CXX)
    if(lang STREQUAL "C")
        set(_ar0330_driver ${_ar0330_gcc})
        set(_ar0330_flags -nostdinc ${_ar0330_c_includes})
    else()
        set(_ar0330_driver ${AR0330_CROSS_TRIPLE}-g++)
        set(_ar0330_flags -nostdinc ${_ar0330_cxx_includes} ${_ar0330_c_includes})
    endif()
    list(APPEND _ar0330_flags ${_ar0330_link})
    list(JOIN _ar0330_flags "' '" _ar0330_flags)
    # The name keeps the triple, by which CMake finds readelf, nm and strip.
    set(_ar0330_wrapper ${_ar0330_wrappers}/${_ar0330_driver})
    file(WRITE ${_ar0330_wrapper}.new
         "#!/bin/sh\n# ${_ar0330_driver} for uClibc-ng in ${_ar0330_sysroot}\n"
         "exec ${_ar0330_driver} '${_ar0330_flags}' \"$@\"\n")
    file(CHMOD ${_ar0330_wrapper}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME ${_ar0330_wrapper}.new ${_ar0330_wrapper})
    set(CMAKE_${lang}_COMPILER ${_ar0330_wrapper})
endforeach()
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# qemu-arm -L then finds /lib/ld-uClibc.so.1 and libc.so.0 in the sysroot.
set(AR0330_TARGET_ROOT "${_ar0330_sysroot}")
include(${CMAKE_CURRENT_LIST_DIR}/arm-target-root.cmake)

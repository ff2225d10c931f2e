# SPDX-License-Identifier: MIT
# Checks that fail the build itself, with or without the tests, when its
# compilers or flags reach a foreign C library: at configure, a uClibc-ng
# build's compilers must read uClibc-ng's headers; as soon as the shared
# library is linked, it may need only the C library (and the loader, for the
# stack protector's canary), and on uClibc-ng it carries no symbol version,
# glibc's least of all. The link checks are those of tests/abi.

# ar0330_check_shipped_library(<shared library target>)
function(ar0330_check_shipped_library library)
    if(NOT CMAKE_READELF)
        message(FATAL_ERROR "readelf for the target was not found; the library's checks need it")
    endif()
    set(checks needed)
    set(libc "")
    if(AR0330_UCLIBC)
        list(APPEND checks versions)
        set(libc uclibc-ng)
    endif()
    foreach(check IN LISTS checks)
        add_custom_command(TARGET ${library} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF}
                    -DLIBRARY=$<TARGET_FILE:${library}> -DCHECK=${check}
                    -DINSTRUMENTED=${AR0330_INSTRUMENTED} -DLIBC=${libc}
                    -P ${PROJECT_SOURCE_DIR}/tests/abi/abi_check.cmake
            VERBATIM)
    endforeach()
endfunction()

# On uClibc-ng the compilers must read uClibc-ng's headers, whatever flags
# the build was given: a build that reads glibc's fails here, at configure.
function(ar0330_check_c_library)
    if(NOT AR0330_UCLIBC)
        return()
    endif()
    include(CheckCSourceCompiles)
    include(CheckCXXSourceCompiles)
    set(source "#include <stdio.h>\n#ifndef __UCLIBC__\n#error not uClibc\n#endif\nint main(void) { return 0; }\n")
    check_c_source_compiles("${source}" AR0330_C_READS_UCLIBC)
    check_cxx_source_compiles("${source}" AR0330_CXX_READS_UCLIBC)
    if(NOT AR0330_C_READS_UCLIBC OR NOT AR0330_CXX_READS_UCLIBC)
        message(FATAL_ERROR "AR0330_UCLIBC is on, but the compilers with this build's flags do "
                            "not read uClibc-ng's headers")
    endif()
endfunction()

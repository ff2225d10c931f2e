# SPDX-License-Identifier: MIT
# Checks run on the shipped library as soon as it is linked, so that a build
# whose compiler or flags pulled in a foreign dependency fails outright, with
# or without the tests: it may need only the C library (and the loader, for
# the stack protector's canary), and on uClibc-ng it carries no symbol
# version, glibc's least of all. The checks are those of tests/abi.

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

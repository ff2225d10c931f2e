# SPDX-License-Identifier: MIT
# What the exposure objects leave undefined, read with the target's nm.
#
#   cmake -DNM=<nm> -DOBJECTS=<object>|<object>... -P imports_check.cmake
#
# Symbols another driver object defines are the driver's own state. Of the
# rest only memory copies and the error-path messages are allowed (also by
# their fortified names), with the compiler's helpers: the ARM EABI routines
# (memory copies, division), the stack protector and the sanitizer runtime
# or the coverage counters of an instrumented build.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/Ar0330LibcNames.cmake)
ar0330_libc_names(kAllowed memcpy memmove memset puts printf putchar)
list(APPEND kAllowed ${AR0330_STACK_PROTECTOR_SYMBOLS})
set(kAllowedPattern "^(__aeabi_|__asan_|__ubsan_|__sanitizer_|__gcov_|_GLOBAL_OFFSET_TABLE_$)")

string(REPLACE "|" ";" objects "${OBJECTS}")

function(symbols out object)
    execute_process(COMMAND ${NM} ${ARGN} ${object} OUTPUT_VARIABLE text
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${text}")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^.* " "" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

set(defined "")
set(undefined "")
set(exposure_objects 0)
foreach(object IN LISTS objects)
    symbols(names ${object} --defined-only)
    list(APPEND defined ${names})
    if(object MATCHES "/exposure/")
        math(EXPR exposure_objects "${exposure_objects} + 1")
        symbols(names ${object} --undefined-only)
        list(APPEND undefined ${names})
    endif()
endforeach()
if(exposure_objects EQUAL 0)
    message(FATAL_ERROR "no exposure objects among: ${objects}")
endif()

list(REMOVE_DUPLICATES undefined)
set(unexpected "")
foreach(name IN LISTS undefined)
    if(name IN_LIST defined OR name IN_LIST kAllowed OR name MATCHES "${kAllowedPattern}")
        continue()
    endif()
    list(APPEND unexpected ${name})
endforeach()
if(unexpected)
    message(FATAL_ERROR "the exposure objects call: ${unexpected}")
endif()
message(STATUS "exposure objects (${exposure_objects}) import only: ${undefined}")

# SPDX-License-Identifier: MIT
# The driver's modules stand in layers: the sensor's own facts at the bottom,
# the host binding on top. A file may include headers of its own module and
# of modules in lower layers only.
#
#   cmake -DSOURCE_DIR=<src> -P layering_check.cmake

cmake_minimum_required(VERSION 3.25)

set(kLayer_sensor 0)
set(kLayer_bus 1)
set(kLayer_state 2)
set(kLayer_sequences 3)
set(kLayer_exposure 3)
set(kLayer_tuning 3)
set(kLayer_binding 4)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(failures "")
set(checked 0)
foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" module "${file}")
    if(NOT file MATCHES "/")
        continue()
    endif()
    if(NOT DEFINED kLayer_${module})
        string(APPEND failures "  ${file}: module ${module} has no layer\n")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
        math(EXPR checked "${checked} + 1")
        if(header MATCHES "^ar0330/")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" target "${header}")
        if(NOT header MATCHES "/" OR NOT DEFINED kLayer_${target})
            string(APPEND failures "  ${file}: \"${header}\" names no module\n")
        elseif(NOT target STREQUAL module AND NOT kLayer_${target} LESS kLayer_${module})
            string(APPEND failures "  ${file}: ${module} includes \"${header}\" from ${target}\n")
        endif()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no includes found under ${SOURCE_DIR}")
endif()
if(failures)
    message(FATAL_ERROR "includes against the layers:\n${failures}")
endif()
message(STATUS "${checked} includes keep the layers")

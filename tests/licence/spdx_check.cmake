# SPDX-License-Identifier: MIT
# Checks that every source, build and script file of the tree carries the
# SPDX licence line in its first comment (its first three lines). Expected
# data (sequence steps, curve points, transcripts, the reviewed start-up
# script) is data, not source, and is left as it is.
#
#   cmake -DSOURCE_DIR=<tree> -P spdx_check.cmake

cmake_minimum_required(VERSION 3.25)

set(kTag "SPDX-License-Identifier: MIT")
set(patterns "")
foreach(dir include src sim tests bench tools cmake)
    foreach(ext h c cpp cmake sh py in config)
        list(APPEND patterns ${SOURCE_DIR}/${dir}/*.${ext})
    endforeach()
    list(APPEND patterns ${SOURCE_DIR}/${dir}/CMakeLists.txt)
endforeach()
file(GLOB_RECURSE files ${patterns})
list(APPEND files ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/.ci/run ${SOURCE_DIR}/tools/simulate
     ${SOURCE_DIR}/tools/uclibc/build-sysroot ${SOURCE_DIR}/tools/distro-flags
     ${SOURCE_DIR}/.clang-tidy ${SOURCE_DIR}/.cppcheck-suppressions)
list(FILTER files EXCLUDE REGEX "/tests/sim/script/startup_1536p\\.sh$")

set(missing "")
set(checked 0)
foreach(file IN LISTS files)
    file(STRINGS ${file} head LIMIT_COUNT 3)
    string(FIND "${head}" "${kTag}" at)
    if(at EQUAL -1)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(APPEND missing "  ${name}\n")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(missing)
    message(FATAL_ERROR "no '${kTag}' line in the first comment of:\n${missing}")
endif()
message(STATUS "${checked} files carry the licence line")

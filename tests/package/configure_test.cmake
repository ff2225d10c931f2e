# SPDX-License-Identifier: MIT
# What a packager's configure switches give, read from fresh configures of
# the project (nothing is built). STEP:
#   cross_emulator  an ARM cross build with the emulator turned off, either
#                   switch, registers no test that runs under qemu; one set
#                   by the user is taken as it is; by default qemu-arm runs
#                   the target's tests; and each links the desk kit's
#                   header-only packages;
#   fuzz_cache      the cache's AR0330_SANITIZE says what the compile
#                   commands do, with AR0330_FUZZ on, off and turned off, and
#                   the fuzzing lengths are in the cache of fuzzing builds only.
# A step whose tools are missing prints "skipped:" (SKIP_REGULAR_EXPRESSION),
# or fails with AR0330_REQUIRE_TOOLS=1.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
set(dir ${WORK_DIR}/configure-${STEP})
file(REMOVE_RECURSE ${dir})

function(need_tool program)
    find_program(found_${program} ${program} NO_CACHE)
    if(NOT found_${program})
        if("$ENV{AR0330_REQUIRE_TOOLS}" STREQUAL "1")
            message(FATAL_ERROR "${program} not found, and AR0330_REQUIRE_TOOLS=1")
        endif()
        message(STATUS "skipped: ${program} not found")
        set(missing ON PARENT_SCOPE)
    endif()
endfunction()

# configure(<folder> <option>...): output in `output`.
function(configure build)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "configure with ${ARGN} failed (${rc}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# cached(<var> <build> <name>): the cache line of <name>, or nothing.
function(cached out build name)
    file(STRINGS ${build}/CMakeCache.txt line REGEX "^${name}:")
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "cross_emulator")
    set(missing OFF)
    need_tool(arm-linux-gnueabihf-g++)
    if(missing)
        return()
    endif()
    find_program(qemu NAMES qemu-arm qemu-arm-static NO_CACHE)
    # The user's own emulator: a name no search would find.
    set(mine ${dir}/run-on-board)
    # switch|emulator the tests run under (none, mine, qemu)
    set(cases "-DCMAKE_CROSSCOMPILING_EMULATOR=|none" "-DAR0330_QEMU_ARM=|none"
              "-DCMAKE_CROSSCOMPILING_EMULATOR=${mine}|mine" "|qemu")
    set(index 0)
    foreach(case IN LISTS cases)
        string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${case}")
        set(switch "${CMAKE_MATCH_1}")
        set(expected ${CMAKE_MATCH_2})
        if(expected STREQUAL "qemu" AND NOT qemu)
            set(expected none)
        endif()
        math(EXPR index "${index} + 1")
        set(build ${dir}/${index})
        configure(${build} -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/arm-linux-gnueabihf.cmake
                  -DAR0330_GTEST_SOURCE_DIR=/usr/src/googletest -DAR0330_GTEST_UNITS=cases
                  ${switch})
        # The tests as CTest reads them, GoogleTest's discovery scripts among
        # them, and the settings the package tests run the consumer with.
        file(GLOB_RECURSE files ${build}/CTestTestfile.cmake ${build}/*_include.cmake
             ${build}/tests/package/settings.cmake)
        set(under_qemu 0)
        set(under_mine 0)
        foreach(file IN LISTS files)
            file(STRINGS ${file} lines)
            foreach(line IN LISTS lines)
                if(line MATCHES "qemu-arm")
                    math(EXPR under_qemu "${under_qemu} + 1")
                endif()
                string(FIND "${line}" "${mine}" at)
                if(NOT at EQUAL -1)
                    math(EXPR under_mine "${under_mine} + 1")
                endif()
            endforeach()
        endforeach()
        set(said_none OFF)
        if(output MATCHES "Cross build without CMAKE_CROSSCOMPILING_EMULATOR")
            set(said_none ON)
        endif()
        string(CONCAT got "${under_qemu} lines name qemu-arm, ${under_mine} the own emulator, "
                          "configure said no emulator: ${said_none}")
        if(expected STREQUAL "none" AND (under_qemu OR under_mine OR NOT said_none)
           OR expected STREQUAL "mine" AND (under_qemu OR NOT under_mine OR said_none)
           OR expected STREQUAL "qemu" AND (NOT under_qemu OR under_mine OR said_none))
            message(FATAL_ERROR "configure with '${switch}': expected tests under ${expected}; "
                                "${got}")
        endif()
        message(STATUS "'${switch}': tests under ${expected} (${got})")
        # The desk kit's header-only packages, found for the target and
        # linked into the build; the cross compiler's own search of the
        # desk's /usr/include would hide a link that leads nowhere.
        foreach(header CLI/CLI.hpp nlohmann/json.hpp)
            if(NOT EXISTS ${build}/sim/ar0330-sim/third-party/${header})
                message(FATAL_ERROR "the cross build's desk kit does not see ${header} "
                                    "in ${build}/sim/ar0330-sim/third-party")
            endif()
        endforeach()
    endforeach()

elseif(STEP STREQUAL "fuzz_cache")
    set(missing OFF)
    need_tool(clang)
    need_tool(clang++)
    if(missing)
        return()
    endif()
    # Does the build compile the driver with the sanitizers?
    function(sanitized out build)
        file(READ ${build}/compile_commands.json commands)
        if(commands MATCHES "-fsanitize=address")
            set(${out} ON PARENT_SCOPE)
        else()
            set(${out} OFF PARENT_SCOPE)
        endif()
    endfunction()
    set(fuzzing ${dir}/fuzzing)
    set(plain ${dir}/plain)
    # folder|options|fuzzing lengths cached (ON, OFF, or - when either)
    set(cases "${fuzzing}|-DAR0330_FUZZ=ON|ON" "${plain}||OFF"
              "${fuzzing}|-DAR0330_FUZZ=OFF|-")
    foreach(case IN LISTS cases)
        string(REPLACE "|" ";" case "${case}")
        list(GET case 0 build)
        list(GET case 1 option)
        list(GET case 2 lengths)
        configure(${build} -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ${option})
        sanitized(compiled ${build})
        cached(line ${build} AR0330_SANITIZE)
        if(NOT line STREQUAL "AR0330_SANITIZE:BOOL=${compiled}")
            message(FATAL_ERROR "configure with '${option}': the cache says '${line}', "
                                "the sanitizers compiled in: ${compiled}")
        endif()
        foreach(name AR0330_FUZZ_SECONDS AR0330_KIT_FUZZ_SECONDS)
            cached(line ${build} ${name})
            if(lengths STREQUAL "ON" AND NOT line OR lengths STREQUAL "OFF" AND line)
                message(FATAL_ERROR "configure with '${option}': ${name} in the cache: '${line}', "
                                    "expected it ${lengths}")
            endif()
        endforeach()
        message(STATUS "'${option}': AR0330_SANITIZE ${compiled} in cache and compile commands")
    endforeach()

else()
    message(FATAL_ERROR "unknown STEP ${STEP}")
endif()

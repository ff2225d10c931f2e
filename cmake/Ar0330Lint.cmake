# SPDX-License-Identifier: MIT
# `cmake --build <dir> --target lint`: clang-tidy with the project's
# .clang-tidy and cppcheck with .cppcheck-suppressions over the sources of
# src/ and sim/, from this build's compile_commands.json (configure with
# clang: GCC-only flags stop clang-tidy). Any finding fails the target.
find_program(AR0330_RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14
             DOC "run-clang-tidy for the lint target")
find_program(AR0330_CLANG_TIDY NAMES clang-tidy clang-tidy-14 DOC "clang-tidy for the lint target")
find_program(AR0330_CPPCHECK cppcheck DOC "cppcheck for the lint target")
if(NOT AR0330_RUN_CLANG_TIDY OR NOT AR0330_CLANG_TIDY OR NOT AR0330_CPPCHECK)
    add_custom_target(lint
        COMMAND ${CMAKE_COMMAND} -E echo "lint needs clang-tidy and cppcheck (Debian: clang-tidy, cppcheck)"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
    return()
endif()

include(ProcessorCount)
ProcessorCount(_ar0330_jobs)
if(_ar0330_jobs EQUAL 0)
    set(_ar0330_jobs 2)
endif()
set(_ar0330_sources "${PROJECT_SOURCE_DIR}/(src|sim)/")
add_custom_target(lint
    COMMAND ${CMAKE_COMMAND} -E echo "== clang-tidy over src/ and sim/"
    COMMAND ${AR0330_RUN_CLANG_TIDY} -quiet -clang-tidy-binary ${AR0330_CLANG_TIDY}
            -p ${PROJECT_BINARY_DIR} -j ${_ar0330_jobs} ${_ar0330_sources}
    COMMAND ${CMAKE_COMMAND} -E echo "== cppcheck over src/ and sim/"
    # Every file of the build's compile commands: the lint configuration
    # builds src/ and sim/ alone. (cppcheck 2.10's --file-filter matches an
    # absolute pattern against no file, and then checks nothing.)
    COMMAND ${AR0330_CPPCHECK} --project=${PROJECT_BINARY_DIR}/compile_commands.json
            --enable=warning,performance,portability --inline-suppr --quiet
            --suppressions-list=${PROJECT_SOURCE_DIR}/.cppcheck-suppressions
            --error-exitcode=1 -j ${_ar0330_jobs}
            --cppcheck-build-dir=${PROJECT_BINARY_DIR}/cppcheck
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "clang-tidy and cppcheck over src/ and sim/"
    VERBATIM)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cppcheck)

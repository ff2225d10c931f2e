# SPDX-License-Identifier: MIT
# The coverage report of a build with AR0330_COVERAGE: after the tests,
# `cmake --build <dir> --target coverage` prints the line and branch coverage
# of src/ and sim/ with gcovr and fails if any line of src/ went unrun. The
# counters are read once into coverage.json; each report reads that file.
find_program(AR0330_GCOVR gcovr DOC "gcovr for the coverage report")
if(NOT AR0330_GCOVR)
    message(FATAL_ERROR "AR0330_COVERAGE needs gcovr (Debian: gcovr)")
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "AR0330_COVERAGE needs GCC: gcovr reads GCC's counters with gcov")
endif()
# gcov of the same GCC release as the compiler.
string(REGEX MATCH "^[0-9]+" _ar0330_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
find_program(AR0330_GCOV NAMES gcov-${_ar0330_gcc_major} gcov DOC "gcov for the coverage report")

set(_ar0330_json ${PROJECT_BINARY_DIR}/coverage.json)
set(_ar0330_read ${AR0330_GCOVR} --add-tracefile ${_ar0330_json})
add_custom_target(coverage
    COMMAND ${AR0330_GCOVR} --root ${PROJECT_SOURCE_DIR} --object-directory ${PROJECT_BINARY_DIR}
            --gcov-executable ${AR0330_GCOV} --filter src/ --filter sim/
            --exclude-unreachable-branches --json ${_ar0330_json}
    COMMAND ${CMAKE_COMMAND} -E echo "== line coverage of src/ and sim/"
    COMMAND ${_ar0330_read} --txt
    COMMAND ${CMAKE_COMMAND} -E echo "== branch coverage of src/ and sim/"
    COMMAND ${_ar0330_read} --txt --branches
    COMMAND ${CMAKE_COMMAND} -E echo "== every line of src/ runs"
    COMMAND ${_ar0330_read} --filter src/ --txt --fail-under-line 100
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Coverage of src/ and sim/ by the last test run"
    VERBATIM)

# SPDX-License-Identifier: MIT
# ar0330_readelf(OUT FILE ARGS...): runs the target's readelf (READELF) with
# --wide on FILE and sets OUT to its output, one list element per line. For
# the scripts that inspect the built library.
function(ar0330_readelf out file)
    execute_process(COMMAND "${READELF}" --wide ${ARGN} "${file}"
                    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${READELF} ${ARGN} ${file} failed: ${err}")
    endif()
    # Semicolons are escaped so readelf's brackets stay balanced in the list.
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# SPDX-License-Identifier: MIT
# The footprint report of the shipped library: `cmake --build <dir> --target
# footprint` strips a copy of the library with the target's strip and prints
# its file size and its code, read-only data and writable data. Writable
# static data (.data and .bss) is held to 1536 bytes: the two sync tables take
# 1048 of them.

# ar0330_footprint_command(<var> <library target> <stripped copy>)
# The command that reports on the target's file; instrumented builds
# (sanitizers, coverage) report without the limit, they pad every object.
function(ar0330_footprint_command var library output)
    foreach(tool CMAKE_STRIP CMAKE_READELF)
        if(NOT ${tool})
            message(FATAL_ERROR "${tool} was not found; the footprint report needs it")
        endif()
    endforeach()
    set(limit 1536)
    if(AR0330_INSTRUMENTED)
        set(limit "")
    endif()
    set(${var}
        ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${library}> -DSTRIP=${CMAKE_STRIP}
        -DREADELF=${CMAKE_READELF} -DOUTPUT=${output} -DWRITABLE_LIMIT=${limit}
        -P ${PROJECT_SOURCE_DIR}/tools/footprint/footprint.cmake
        PARENT_SCOPE)
endfunction()

# ar0330_add_footprint(<library target>): the `footprint` build target.
function(ar0330_add_footprint library)
    ar0330_footprint_command(command ${library}
                             ${CMAKE_BINARY_DIR}/footprint/$<TARGET_LINKER_FILE_NAME:${library}>)
    add_custom_target(footprint ${command}
        DEPENDS ${library}
        COMMENT "Footprint of the stripped ${library} library"
        VERBATIM)
endfunction()

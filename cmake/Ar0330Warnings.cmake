# SPDX-License-Identifier: MIT
# The project's warnings on every compiler it builds with; errors when
# AR0330_WERROR is on (every preset and CI).
function(ar0330_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    if(AR0330_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Warnings are errors on every compiler the project builds with.
function(ar0330_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

# SPDX-License-Identifier: MIT
# The names a C library function is imported by, depending on the flags the
# driver is built with: glibc's fortified variant (_FORTIFY_SOURCE), its
# large-file variant (_FILE_OFFSET_BITS=64) and its 64-bit time_t variant
# (_TIME_BITS=64 on 32-bit targets). A function missing here has none.
set(_ar0330_libc_names
    "memcpy __memcpy_chk"
    "memmove __memmove_chk"
    "memset __memset_chk"
    "strnlen __strnlen_chk"
    "printf __printf_chk"
    "open open64 __open_2 __open64_2"
    "ioctl __ioctl_time64"
    "nanosleep __nanosleep64")

# The stack protector's imports: its failure handler, and on targets that keep
# the canary in memory rather than in thread storage (32-bit ARM) the canary
# itself, which the dynamic loader defines.
set(AR0330_STACK_PROTECTOR_SYMBOLS __stack_chk_fail __stack_chk_guard)

# ar0330_libc_names(<var> <function>...): the functions with all their variants.
function(ar0330_libc_names out)
    set(names "")
    foreach(function IN LISTS ARGN)
        set(variants ${function})
        foreach(entry IN LISTS _ar0330_libc_names)
            separate_arguments(entry)
            list(GET entry 0 base)
            if(base STREQUAL function)
                set(variants ${entry})
            endif()
        endforeach()
        list(APPEND names ${variants})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

// SPDX-License-Identifier: MIT
// The C library's entry points that the simulation takes the place of. No C
// library header that declares them is included here: under 64-bit file
// offsets or 64-bit time those headers rename the functions, and each
// definition below must carry exactly the name it stands for.
#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "hooks.h"

#if defined(_FCNTL_H) || defined(_UNISTD_H) || defined(_SYS_IOCTL_H) || defined(_TIME_H)
#error "the interposed functions must not be declared by the C library here"
#endif

using ar0330::sim::hooks::Entry;

namespace {

// The layouts of struct timespec: the one of the target's own time_t, and on
// targets whose time_t is 32 bits, the 64-bit one of their *64 entries.
struct NativeTimespec {
    long seconds;
    long nanoseconds;
};

int Sleep(Entry entry, const NativeTimespec *request, NativeTimespec *remaining) {
    if (request == nullptr) {
        return ar0330::sim::hooks::Nanosleep(entry, false, 0, 0, request, remaining);
    }
    return ar0330::sim::hooks::Nanosleep(entry, true, request->seconds, request->nanoseconds,
                                         request, remaining);
}

}  // namespace

extern "C" {

int open(const char *path, int flags, ...) {
    unsigned int mode = 0;
    if (ar0330::sim::hooks::OpenNeedsMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, unsigned int);
        va_end(arguments);
    }
    return ar0330::sim::hooks::Open(Entry::kOpen, path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    unsigned int mode = 0;
    if (ar0330::sim::hooks::OpenNeedsMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, unsigned int);
        va_end(arguments);
    }
    return ar0330::sim::hooks::Open(Entry::kOpen64, path, flags, mode);
}

// The fortified opens: the caller's flags need no mode.
int __open_2(const char *path, int flags) {
    return ar0330::sim::hooks::Open(Entry::kOpen2, path, flags, 0);
}

int __open64_2(const char *path, int flags) {
    return ar0330::sim::hooks::Open(Entry::kOpen64_2, path, flags, 0);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return ar0330::sim::hooks::Ioctl(Entry::kIoctl, fd, request, argument);
}

ssize_t read(int fd, void *buffer, size_t length) {
    return ar0330::sim::hooks::Read(Entry::kRead, fd, buffer, length, length);
}

// The fortified read: the caller's buffer holds `size` bytes.
ssize_t __read_chk(int fd, void *buffer, size_t length, size_t size) {
    return ar0330::sim::hooks::Read(Entry::kReadChk, fd, buffer, length, size);
}

ssize_t write(int fd, const void *buffer, size_t length) {
    return ar0330::sim::hooks::Write(fd, buffer, length);
}

int close(int fd) {
    return ar0330::sim::hooks::Close(fd);
}

int nanosleep(const NativeTimespec *request, NativeTimespec *remaining) {
    return Sleep(Entry::kNanosleep, request, remaining);
}

#if defined(__TIMESIZE) && __TIMESIZE == 32
struct Timespec64 {
    std::int64_t seconds;
    std::int32_t nanoseconds;
    std::int32_t padding;
};

int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return ar0330::sim::hooks::Ioctl(Entry::kIoctlTime64, fd, request, argument);
}

int __nanosleep64(const Timespec64 *request, Timespec64 *remaining) {
    if (request == nullptr) {
        return ar0330::sim::hooks::Nanosleep(Entry::kNanosleep64, false, 0, 0, request, remaining);
    }
    return ar0330::sim::hooks::Nanosleep(Entry::kNanosleep64, true, request->seconds,
                                         request->nanoseconds, request, remaining);
}
#endif

}  // extern "C"

// SPDX-License-Identifier: MIT
// Between the C library's entry points (interpose.cpp) and the simulation
// (descriptors.cpp, pause.cpp). Only fundamental types cross here, so the
// entry points can be defined where no C library header declares, or renames, the functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ar0330::sim::hooks {

// The C library's name that a call came in through; passing through calls
// the next definition of the same name.
enum class Entry {
    kOpen,
    kOpen64,
    kOpen2,
    kOpen64_2,
    kIoctl,
    kIoctlTime64,
    kRead,
    kReadChk,
    kWrite,
    kClose,
    kNanosleep,
    kNanosleep64,
};

// Whether open reads a mode argument for these flags.
bool OpenNeedsMode(int flags);

int Open(Entry entry, const char *path, int flags, unsigned int mode);
int Ioctl(Entry entry, int fd, unsigned long request, void *argument);
// `bufferSize` is the fortified read's size of the caller's buffer (for
// kReadChk), else the length.
long Read(Entry entry, int fd, void *buffer, std::size_t length, std::size_t bufferSize);
long Write(int fd, const void *buffer, std::size_t length);
int Close(int fd);
// `request` and `remaining` are the caller's own records, of the layout the
// entry implies; `valid` is false for a null request.
int Nanosleep(Entry entry, bool valid, std::int64_t seconds, std::int64_t nanoseconds,
              const void *request, void *remaining);

}  // namespace ar0330::sim::hooks

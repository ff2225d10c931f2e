// SPDX-License-Identifier: MIT
// The C library's own definitions of the names the simulation takes the
// place of, for passing calls through and for the platform's own files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hooks.h"

namespace ar0330::sim::next {

int Open(hooks::Entry entry, const char *path, int flags, unsigned int mode);
int Ioctl(hooks::Entry entry, int fd, unsigned long request, void *argument);
long Read(int fd, void *buffer, std::size_t length);
long ReadChk(int fd, void *buffer, std::size_t length, std::size_t bufferSize);
long Write(int fd, const void *buffer, std::size_t length);
int Close(int fd);
int Nanosleep(hooks::Entry entry, const void *request, void *remaining);

}  // namespace ar0330::sim::next

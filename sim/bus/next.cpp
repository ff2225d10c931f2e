// SPDX-License-Identifier: MIT
#include "next.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace ar0330::sim::next {
namespace {

using hooks::Entry;

// Reaches the definitions that the interposed functions hide. Each wrapper at the end hands its
// Entry to NextAs, which casts the address found by Next to the matching function type. Next takes
// the name from EntryName, asks dlsym for the next definition after this object and keeps the
// address in gNext, one slot per Entry, so later calls skip the lookup. The strings must be exact
// symbol names, since a name that dlsym can't find ends the process.
const char *EntryName(Entry entry) {
    switch (entry) {
        case Entry::kOpen:
            return "open";
        case Entry::kOpen64:
            return "open64";
        case Entry::kOpen2:
            return "__open_2";
        case Entry::kOpen64_2:
            return "__open64_2";
        case Entry::kIoctl:
            return "ioctl";
        case Entry::kIoctlTime64:
            return "__ioctl_time64";
        case Entry::kRead:
            return "read";
        case Entry::kReadChk:
            return "__read_chk";
        case Entry::kWrite:
            return "write";
        case Entry::kClose:
            return "close";
        case Entry::kNanosleep:
            return "nanosleep";
        case Entry::kNanosleep64:
            return "__nanosleep64";
    }
    return "";
}

// The count rests on kNanosleep64 being the last enumerator; an Entry added after it would index
// past gNext.
constexpr std::size_t kEntries = static_cast<std::size_t>(Entry::kNanosleep64) + 1;

// Constant-initialised: usable from the first call, also before main.
std::atomic<void *> gNext[kEntries] = {};

void *Next(Entry entry) {
    std::atomic<void *> &slot = gNext[static_cast<std::size_t>(entry)];
    // Two threads may both find the slot empty and look the name up; they store the same address,
    // so no lock is needed.
    void *next = slot.load(std::memory_order_acquire);
    if (next == nullptr) {
        next = dlsym(RTLD_NEXT, EntryName(entry));
        if (next == nullptr) {
            std::abort();  // the C library lacks a name it declared
        }
        slot.store(next, std::memory_order_release);
    }
    return next;
}

template <typename F>
F NextAs(Entry entry) {
    return reinterpret_cast<F>(Next(entry));
}

using OpenFn = int (*)(const char *, int, ...);
using Open2Fn = int (*)(const char *, int);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = long (*)(int, void *, std::size_t);
using ReadChkFn = long (*)(int, void *, std::size_t, std::size_t);
using WriteFn = long (*)(int, const void *, std::size_t);
using CloseFn = int (*)(int);
using SleepFn = int (*)(const void *, void *);

}  // namespace

int Open(Entry entry, const char *path, int flags, unsigned int mode) {
    // The fortified opens take exactly two arguments and no mode, so they need a function type of
    // their own; the other names are variadic.
    if (entry == Entry::kOpen2 || entry == Entry::kOpen64_2) {
        return NextAs<Open2Fn>(entry)(path, flags);
    }
    return NextAs<OpenFn>(entry)(path, flags, mode);
}

int Ioctl(Entry entry, int fd, unsigned long request, void *argument) {
    return NextAs<IoctlFn>(entry)(fd, request, argument);
}

long Read(int fd, void *buffer, std::size_t length) {
    return NextAs<ReadFn>(Entry::kRead)(fd, buffer, length);
}

long ReadChk(int fd, void *buffer, std::size_t length, std::size_t bufferSize) {
    return NextAs<ReadChkFn>(Entry::kReadChk)(fd, buffer, length, bufferSize);
}

long Write(int fd, const void *buffer, std::size_t length) {
    return NextAs<WriteFn>(Entry::kWrite)(fd, buffer, length);
}

int Close(int fd) {
    return NextAs<CloseFn>(Entry::kClose)(fd);
}

int Nanosleep(Entry entry, const void *request, void *remaining) {
    return NextAs<SleepFn>(entry)(request, remaining);
}

}  // namespace ar0330::sim::next

// SPDX-License-Identifier: MIT
// Counts the heap allocations of a stretch of a program and attributes each
// one to the code that asked for it.
//
// Every malloc, calloc, realloc, memalign and operator new (all forms) of the
// process is seen: in a plain build the program defines them and hands them
// on to the C library's allocator; under AddressSanitizer, whose allocator
// owns those names, its malloc hook reports them instead. While counting, the
// stack of each allocation is walked from the allocator outward and the first
// frame that lies in one of the named shared objects decides its owner:
//  - the audited object (the driver): the allocation counts against it, also
//    when it made it through the C library (strdup, the first puts on a
//    stream, ...);
//  - a platform object (the simulated bus and host): the allocation belongs
//    to the stand-in for the platform, whatever called that.
// Frames of the program itself and of the system libraries decide nothing.
// An object's code is the address range of its executable load segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ar0330::alloc {

struct Tally {
    std::size_t total = 0;     // every allocation while counting
    std::size_t audited = 0;   // made from inside the audited object
    std::size_t platform = 0;  // made from inside a platform object
    // Where the first allocations of the audited object came from: the
    // address of its frame on the allocation's stack.
    std::vector<std::uintptr_t> auditedFrames;
};

// Starts counting. Objects are named by the start of their file name, e.g.
// "libar0330.so" for libar0330.so.1.0.0. Returns false when an object is not
// loaded.
bool Begin(const char *audited, const std::vector<std::string> &platform);
Tally End();

// Whether the unwinder, starting inside the C library, reaches a frame of the
// named object: `sort` calls qsort from that object with the comparator it is
// given. Only then is an allocation that the object makes through the C
// library seen as its own. It is not on 32-bit ARM, whose unwinder skips the
// frames of code built without unwind entries, as the driver is.
using Comparator = int (*)(const void *, const void *);
bool SeesThroughCLibrary(const char *object, void (*sort)(Comparator));

// How allocations are seen: "interposed" or "sanitizer hook".
const char *Mode();

// The object and the symbol an address lies in, for messages.
std::string Describe(std::uintptr_t address);

}  // namespace ar0330::alloc

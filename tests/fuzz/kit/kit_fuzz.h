// SPDX-License-Identifier: MIT
// What the desk kit's parser fuzzers share: a check that stops the run as a
// finding, and the input as a file the parsers can open by name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A finding: the input broke a promise the parser makes.
#define KIT_FUZZ_CHECK(condition, what)                                             \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "%s:%d: %s: %s\n", __FILE__, __LINE__, #condition, \
                         std::string(what).c_str());                                \
            std::abort();                                                           \
        }                                                                           \
    } while (false)

namespace ar0330::kitfuzz {

// The input as a file in memory, named by a path the parsers open as they
// open any: "/proc/self/fd/N", written anew for each input.
inline std::string AsFile(const std::uint8_t *data, std::size_t size) {
    static const int fd = memfd_create("kit-fuzz-input", MFD_CLOEXEC);
    KIT_FUZZ_CHECK(fd >= 0, "memfd_create");
    KIT_FUZZ_CHECK(ftruncate(fd, 0) == 0, "ftruncate");
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        KIT_FUZZ_CHECK(put > 0, "pwrite");
        done += static_cast<std::size_t>(put);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// An error the kit prints is one line.
inline bool OneLine(const std::string &error) {
    return !error.empty() && error.find('\n') == std::string::npos;
}

}  // namespace ar0330::kitfuzz

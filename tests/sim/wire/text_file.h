// SPDX-License-Identifier: MIT
// Text in a scratch file, as the kit's readers take their input, and what a
// writer left in one.
#pragma once

#include <cstdio>
#include <string>

namespace ar0330::simtest {

// A scratch file holding `text`, read from its start.
inline std::FILE *TextFile(const std::string &text) {
    std::FILE *file = std::tmpfile();
    std::fputs(text.c_str(), file);
    std::rewind(file);
    return file;
}

// Everything written to `file`.
inline std::string Contents(std::FILE *file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

}  // namespace ar0330::simtest

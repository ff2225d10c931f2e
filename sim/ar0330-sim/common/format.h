// SPDX-License-Identifier: MIT
// printf's formatting into a string, for the lines the tools build.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace ar0330::simcli {

inline std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char *format, ...) {
    va_list args;
    va_list again;
    va_start(args, format);
    va_copy(again, args);
    // A failure (an encoding error, a text past INT_MAX) gives no text.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    va_end(args);
    return text;
}

}  // namespace ar0330::simcli

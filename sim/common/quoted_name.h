// SPDX-License-Identifier: MIT
// A file name as an error line shows it. A name may hold any byte but '/'
// and NUL: a newline in it would split the line, a terminal control code
// would act on the terminal. Every control byte and the backslash are
// written as escapes (\n, \r, \t, \\, \xHH), so one error stays one line and
// two different names never read alike.
#pragma once

#include <string>

namespace ar0330::sim {

inline std::string EscapedName(const std::string &name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    shown += "\\x";
                    shown += kHex[byte >> 4];
                    shown += kHex[byte & 0xF];
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}

// In single quotes: 'name'.
inline std::string QuotedName(const std::string &name) {
    return "'" + EscapedName(name) + "'";
}

}  // namespace ar0330::sim

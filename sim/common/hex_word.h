// SPDX-License-Identifier: MIT
// A word in hexadecimal, as every text the desk kit and the simulated
// platform read writes one (register lines, scripts, the decoder's bytes,
// --ignore): "0x" or "0X" optional, then hex digits of either case, at least
// one and any number of leading zeros, of a value that fits the word; nothing
// before or after.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ar0330::sim {

enum class HexRead { kWord, kNotHex, kTooWide };

inline int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// kTooWide for hex digits whose value does not fit `bits` (at most 32).
inline HexRead ReadHex(std::string_view text, unsigned bits, std::uint32_t &value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return HexRead::kNotHex;
    }
    const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
    std::uint64_t read = 0;
    bool wide = false;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return HexRead::kNotHex;
        }
        read = read << 4 | static_cast<std::uint64_t>(digit);
        wide = wide || read > largest;
        read &= largest;
    }
    if (wide) {
        return HexRead::kTooWide;
    }
    value = static_cast<std::uint32_t>(read);
    return HexRead::kWord;
}

// A word of T's width; false for anything else.
template <typename T>
bool ReadHexWord(std::string_view text, T &value) {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4, "a word of up to 32 bits");
    std::uint32_t read = 0;
    if (ReadHex(text, 8 * sizeof(T), read) != HexRead::kWord) {
        return false;
    }
    value = static_cast<T>(read);
    return true;
}

}  // namespace ar0330::sim

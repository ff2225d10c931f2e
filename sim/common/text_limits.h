// SPDX-License-Identifier: MIT
// The longest line the desk kit's text files take (captures, scripts, the
// simulated bus's state file), and what a longer one is called in an error
// line, behind "PATH:N: ".
#pragma once

#include <cstddef>
#include <string>

namespace ar0330::sim {

// Its end of line aside: a register line with a comment behind it is far
// shorter.
inline constexpr std::size_t kLongestLine = 4096;

inline std::string TooLongText() {
    return "line longer than " + std::to_string(kLongestLine) + " bytes";
}

}  // namespace ar0330::sim

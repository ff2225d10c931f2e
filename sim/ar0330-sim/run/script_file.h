// SPDX-License-Identifier: MIT
// Register scripts for sensor_prog, read from text files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ar0330::simcli {

// One 32-bit hex word a line (hex_word.h: "0x" optional); blank lines and
// text behind '#' are ignored. The script must end with an end word (tag
// 0xFFFF) and nothing may follow it. "-" reads standard input. False with a
// one-line reason on failure.
bool ReadScript(const std::string &path, std::vector<std::uint32_t> &words, std::string &error);

}  // namespace ar0330::simcli

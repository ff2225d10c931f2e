// SPDX-License-Identifier: MIT
// What a board holds after a start-up script's replay, and a capture of it:
// for the tests of the scripts and of compare, which read the reviewed
// 1536p start-up (AR0330_SIM_STARTUP_1536P).
#pragma once

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace ar0330::simtest {

using Registers = std::map<unsigned, unsigned>;

// What a replay leaves on the sensor: the last value written to each register
// since the last soft reset (0x301A with bit 0 set, which clears itself).
inline Registers AfterReplay(const std::string &script) {
    static const std::regex write(
        "^i2ctransfer -y 0 w4@0x10 0x([0-9a-f]{2}) 0x([0-9a-f]{2}) 0x([0-9a-f]{2}) "
        "0x([0-9a-f]{2})$");
    Registers registers;
    std::istringstream in(script);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, write)) {
            continue;
        }
        const unsigned reg = std::stoul(m[1].str() + m[2].str(), nullptr, 16);
        const unsigned value = std::stoul(m[3].str() + m[4].str(), nullptr, 16);
        if (reg == 0x301A && (value & 1u) != 0) {
            registers.clear();
            registers[reg] = value & ~1u;
        } else {
            registers[reg] = value;
        }
    }
    return registers;
}

inline std::string CaptureText(const Registers &registers) {
    std::string text;
    char line[32];
    for (const auto &[reg, value] : registers) {
        std::snprintf(line, sizeof line, "0x%04X 0x%04X\n", reg, value);
        text += line;
    }
    return text;
}

}  // namespace ar0330::simtest

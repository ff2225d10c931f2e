// SPDX-License-Identifier: MIT
// The sensor's analog gain steps as the tuning tests expect them: the AE's
// gain (1024 = 1x) and the code of register 0x3060 for each step, lowest
// first, and the gain the chip gives a code.
#pragma once

#include <cstdint>

namespace ar0330::simtest {

struct GainStep {
    std::uint32_t gain;
    std::uint32_t code;
};

inline constexpr GainStep kGainSteps[] = {
    {1024, 0x00}, {1054, 0x01}, {1096, 0x02}, {1126, 0x03}, {1167, 0x04}, {1218, 0x05},
    {1259, 0x06}, {1311, 0x07}, {1362, 0x08}, {1423, 0x09}, {1484, 0x0A}, {1556, 0x0B},
    {1638, 0x0C}, {1720, 0x0D}, {1822, 0x0E}, {1925, 0x0F}, {2048, 0x10}, {2181, 0x12},
    {2345, 0x14}, {2519, 0x16}, {2734, 0x18}, {2979, 0x1A}, {3276, 0x1C}, {3645, 0x1E},
    {4096, 0x20}, {4679, 0x24}, {5458, 0x28}, {6553, 0x2C}, {8192, 0x30},
};

// Bits 5 and 4 of a code double the gain; bits 3 to 0 (f) multiply it by
// 32 / (32 - f).
inline double ChipGain(std::uint32_t code) {
    return static_cast<double>(1u << (code >> 4)) * 32.0 / (32.0 - (code & 0xF));
}

}  // namespace ar0330::simtest

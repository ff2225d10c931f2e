// SPDX-License-Identifier: MIT
// What the AR0330 takes in its exposure registers: the analog gain codes of
// 0x3060 and the bound of the integration time. Written
// from the chip, not from the driver.
#pragma once

#include <cstdint>

namespace ar0330::sim::chip {

// Analog gain 0x3060: bits 5 and 4 double the gain, bits 3 to 0 split a
// doubling into steps; the finer steps exist only in the lower ranges: all
// sixteen in the first range, every second in the second, every fourth in
// the third, none in the fourth.
inline constexpr std::uint16_t kAnalogGainCodes[] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
    0x0F, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x20, 0x24, 0x28, 0x2C, 0x30,
};

constexpr bool AnalogGainCode(std::uint16_t code) {
    for (std::uint16_t known : kAnalogGainCodes) {
        if (known == code) {
            return true;
        }
    }
    return false;
}

// The coarse integration time 0x3012 is at most the frame length 0x300A
// less this margin, in lines.
inline constexpr std::uint32_t kIntegrationMargin = 2;

}  // namespace ar0330::sim::chip

// SPDX-License-Identifier: MIT
// The simulated AR0330's own register map: the registers the model gives a
// role, their power-on values and the bits it acts on. Written from the chip,
// not from the driver, so that a wrong number in the driver shows up as a
// difference on the simulated sensor instead of being copied into it.
#pragma once

#include <cstdint>

namespace ar0330::sim::chip {

// Identification: read-only, writes are acknowledged and change nothing.
inline constexpr std::uint16_t kChipVersion = 0x3000;

// Output window: inclusive first and last rows and columns of the array.
inline constexpr std::uint16_t kYAddrStart = 0x3002;
inline constexpr std::uint16_t kXAddrStart = 0x3004;
inline constexpr std::uint16_t kYAddrEnd = 0x3006;
inline constexpr std::uint16_t kXAddrEnd = 0x3008;

// Frame timing: lines per frame, pixel clocks per line, exposure in lines.
inline constexpr std::uint16_t kFrameLengthLines = 0x300A;
inline constexpr std::uint16_t kLineLengthPck = 0x300C;
inline constexpr std::uint16_t kCoarseIntegrationTime = 0x3012;

// Reset and streaming control.
inline constexpr std::uint16_t kResetRegister = 0x301A;
inline constexpr std::uint16_t kResetBit = 0x0001;  // self-clearing: soft reset
inline constexpr std::uint16_t kStreamBit = 0x0004;

// Gains: the global digital gain (0x0080 is 1x) and the analog gain code.
inline constexpr std::uint16_t kGlobalGain = 0x305E;
inline constexpr std::uint16_t kAnalogGain = 0x3060;

// Power-on values the model knows; every other register powers on at 0.
struct PowerOn {
    std::uint16_t address;
    std::uint16_t value;
};
inline constexpr PowerOn kPowerOn[] = {
    {kChipVersion, 0x2604},
    {kGlobalGain, 0x0080},
};

inline constexpr bool ReadOnly(std::uint16_t address) {
    return address == kChipVersion;
}

// Bus addresses of the chip: the 7-bit device address on the wire, and the
// 8-bit write address (the 7-bit address shifted left, read/write bit 0).
inline constexpr std::uint16_t kDeviceAddress = 0x10;
inline constexpr std::uint16_t kWriteAddress = kDeviceAddress << 1;

}  // namespace ar0330::sim::chip

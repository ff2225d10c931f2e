// SPDX-License-Identifier: MIT
// AR0330 registers that carry a role in the driver. Every other register the
// start-up sequences write is a plain address inside its table.
#pragma once

#include <cstdint>

namespace ar0330::reg {

// Frame timing: the frame and the integration time in sensor lines, the line
// in pixel clocks.
inline constexpr std::uint16_t kFrameLengthLines = 0x300A;
inline constexpr std::uint16_t kLineLengthPck = 0x300C;
inline constexpr std::uint16_t kCoarseIntegTime = 0x3012;

// Gains: the analog gain code and the digital gain.
inline constexpr std::uint16_t kAnalogGain = 0x3060;
inline constexpr std::uint16_t kDigitalGain = 0x305E;

// Output window, inclusive pixel addresses on the array.
inline constexpr std::uint16_t kFirstRow = 0x3002;
inline constexpr std::uint16_t kLastRow = 0x3006;
inline constexpr std::uint16_t kFirstColumn = 0x3004;
inline constexpr std::uint16_t kLastColumn = 0x3008;

// Soft reset, streaming and interface control; every start-up sequence writes
// it first (to reset the sensor) and last (to start streaming).
inline constexpr std::uint16_t kResetRegister = 0x301A;

// Every register is 16 bits wide: the largest value one can hold.
inline constexpr std::uint32_t kMaxValue = 0xFFFF;

}  // namespace ar0330::reg

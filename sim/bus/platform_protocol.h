// SPDX-License-Identifier: MIT
// The platform's own bus driver, as the sensor driver uses it: device select
// 0x0706 by the 8-bit write address, the register-address and value widths
// (0x0709, 0x070A: 0 for one byte, 1 for two) and frames that hold the
// register address and then the value, each low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

namespace ar0330::sim {

// Whether a device select gives the descriptor the platform's frames: the
// platform's select command with an 8-bit write address that a 7-bit device
// answers to (read/write bit clear). Any other select is i2c-dev's.
bool SelectsFrames(unsigned long request, unsigned long device);

// The 7-bit address a descriptor's transfers go to; above 0x7F while no
// device is selected.
unsigned long WireAddress(const Descriptor &d);

// The width commands; false when `request` is not one of them.
bool WidthCommand(Descriptor &d, unsigned long request, unsigned long value, Operation &op);

// A frame write, in exactly the widths set: EINVAL for another length, ENXIO
// when no device answers.
void FrameWrite(Platform &p, const Descriptor &d, const std::uint8_t *bytes, std::size_t length,
                Operation &op);

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
// The sensor's bus as a logic analyser sees it: the register writes and
// pauses of a simulated session, laid out in time on SCL and SDA and written
// as a Value Change Dump. The sensor acknowledges its address and every byte;
// a fault can be asked for, to show what a check of the capture finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bus_tap.h"
#include "wire_fault.h"

namespace ar0330::simcli {

// Dump time unit: 100 ns, so a decoder reads the dump at 10 MHz.
inline constexpr std::uint64_t kVcdSampleRate = 10000000;

struct VcdTiming {
    std::uint32_t busHz = 100000;  // SCL clock
    double lineRate = 0.0;         // sensor lines per second
};

// The dump of the tapped session; false with a one-line reason for a fault
// whose transfer or pause the session never made.
bool VcdText(const BusTap &tap, const VcdTiming &timing, const WireFault &fault, std::string &text,
             std::string &error);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Faults a Value Change Dump of the bus can carry (--vcd-fault), to show
// what a check of the capture finds.
#pragma once

#include <cstddef>
#include <string>

namespace ar0330::simcli {

enum class WireFaultKind { kNone, kNack, kShortPause, kValue, kDrop, kOutside };

// kNack: the sensor does not acknowledge the last byte of transfer `index`;
// kShortPause: pause `index` lasts half as long; kValue: the value of
// transfer `index` goes out with every bit inverted; kDrop: transfer `index`
// is left out; kOutside: a write to a register outside the sync table (the
// line length) goes out before transfer `index`. Transfers and pauses count
// from 0 in the order the session made them.
struct WireFault {
    WireFaultKind kind = WireFaultKind::kNone;
    std::size_t index = 0;
};

// Parses "KIND[@INDEX]": nack, short-pause, value, drop, outside; INDEX, a
// whole number from 0 to kLargestIndex, defaults to 0.
bool ParseWireFault(const std::string &text, WireFault &fault);

}  // namespace ar0330::simcli

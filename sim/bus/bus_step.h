// SPDX-License-Identifier: MIT
// One step a program took on the sensor's bus, as the simulated bus decodes
// it once from the platform's frames and the clock: a register write, or a
// pause. Replays, the bus dump, the read-back and the wire check all read
// these.
#pragma once

#include <cstdint>

namespace ar0330::sim {

inline constexpr std::uint64_t kNsPerSecond = 1000000000;

struct BusStep {
    bool pause = false;         // a pause; else a register write
    std::uint16_t reg = 0;      // write: the register address
    std::uint16_t value = 0;    // write: the value
    bool applied = false;       // write: it reached the sensor's register file
    std::uint64_t pauseNs = 0;  // pause: as requested, in nanoseconds

    bool operator==(const BusStep &other) const {
        return pause == other.pause && reg == other.reg && value == other.value &&
               applied == other.applied && pauseNs == other.pauseNs;
    }
};

}  // namespace ar0330::sim

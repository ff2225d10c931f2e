// SPDX-License-Identifier: MIT
// The simulated bus's verdict on the writes of a run: a write failed when the
// caller got back anything but the number of bytes it handed over (an error,
// or a short write), whether or not its frame reached the sensor. The driver
// prints its message and carries on; the simulator says so at the end.
#pragma once

#include <cstddef>
#include <string>

#include "sim_bus.h"

namespace ar0330::simcli {

inline bool WriteFailed(const sim::Operation &op) {
    return op.result != static_cast<long>(op.bytes.size());
}

struct WriteTally {
    std::size_t writes = 0;
    std::size_t failed = 0;
    // Counts op when it is a write.
    void Add(const sim::Operation &op);
};

// "the simulated bus failed F of N writes of WHAT".
std::string BusFailure(const WriteTally &tally, const char *what);

}  // namespace ar0330::simcli

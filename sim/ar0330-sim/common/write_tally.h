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
    void Add(const sim::Operation &op) {
        if (op.op == sim::Op::kWrite) {
            ++writes;
            failed += WriteFailed(op) ? 1 : 0;
        }
    }
};

// "the simulated bus failed F of N writes of WHAT".
inline std::string BusFailure(const WriteTally &tally, const char *what) {
    return "the simulated bus failed " + std::to_string(tally.failed) + " of " +
           std::to_string(tally.writes) + " writes of " + what;
}

}  // namespace ar0330::simcli

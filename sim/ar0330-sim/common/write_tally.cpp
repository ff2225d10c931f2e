// SPDX-License-Identifier: MIT
#include "write_tally.h"

namespace ar0330::simcli {

// Counts a run's writes and the failed ones among them, passing over other operations, and words
// both counts as one message.
void WriteTally::Add(const sim::Operation &op) {
    if (op.op == sim::Op::kWrite) {
        ++writes;
        failed += WriteFailed(op) ? 1 : 0;
    }
}

std::string BusFailure(const WriteTally &tally, const char *what) {
    return "the simulated bus failed " + std::to_string(tally.failed) + " of " +
           std::to_string(tally.writes) + " writes of " + what;
}

}  // namespace ar0330::simcli

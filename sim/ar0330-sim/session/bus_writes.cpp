// SPDX-License-Identifier: MIT
#include "bus_writes.h"

#include "driver_setup.h"

namespace ar0330::simcli {

// Counts the register writes in a stretch of the bus log and turns failures into a message or an
// exit status. A write counts as failed unless its result equals the number of bytes sent, so a
// short write fails as well as an error return.
bool WriteFailed(const sim::Operation &op) {
    return op.result != static_cast<long>(op.bytes.size());
}

void WriteTally::Add(const sim::Operation &op) {
    if (op.op == sim::Op::kWrite) {
        ++writes;
        failed += WriteFailed(op) ? 1 : 0;
    }
}

WriteTally TallyWrites(const std::vector<sim::Operation> &log, std::size_t from) {
    WriteTally tally;
    for (std::size_t i = from; i < log.size(); ++i) {
        tally.Add(log[i]);
    }
    return tally;
}

std::string BusFailure(const WriteTally &tally, const char *what) {
    return "the simulated bus failed " + std::to_string(tally.failed) + " of " +
           std::to_string(tally.writes) + " writes of " + what;
}

int ReleaseIfWritesTook(std::size_t from, DriverOutput &driver, const char *what) {
    const WriteTally tally = TallyWrites(sim::bus().Log(), from);
    // One failed write is enough to discard the driver's output; a range that holds no writes has
    // no failures and releases it.
    if (tally.failed != 0) {
        driver.Discard();
        return ReportError(kExitFailed, BusFailure(tally, what));
    }
    driver.ReleaseHeld();
    return kExitOk;
}

}  // namespace ar0330::simcli

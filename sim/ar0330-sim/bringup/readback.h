// SPDX-License-Identifier: MIT
// Board bring-up: replay the start-up (--i2ctransfer), read the registers back
// (--expect) and compare a capture with what the driver meant (--compare).
// Each runs the real driver's start-up on the simulated bus; what the sensor
// should hold afterwards is the last value written to each register.
#pragma once

#include <cstddef>
#include <vector>

#include "i2ctransfer.h"
#include "options.h"
#include "sim_bus.h"

namespace ar0330::simcli {

// Each returns the exit status.
int RunI2cTransfer(const Options &options);
int RunExpect(const Options &options);
int RunCompare(const Options &options);

// The driver's and the host's frames and pauses from a stretch of the bus
// log, as the sensor sees them: register address and value, each sent low
// byte first.
std::vector<ReplayStep> ReplayOf(const std::vector<sim::Operation> &log, std::size_t from,
                                 std::size_t to);

// Runs the chosen start-up on the configured driver (the sequence named by
// --sequence on the open bus, else sensor_init through the table the host
// holds) and returns its frames and pauses.
std::vector<ReplayStep> RunStartUp(const Options &options);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Board bring-up: replay the start-up (script), read the registers back
// (readback) and compare a capture with what the driver meant (compare).
// Each runs the real driver's start-up on the simulated bus; what the sensor
// should hold afterwards is what the simulated chip holds.
#pragma once

#include <vector>

#include "i2ctransfer.h"
#include "options.h"
#include "sim_bus.h"

namespace ar0330::simcli {

// Each returns the exit status.
int RunI2cTransfer(const Options &options);
int RunExpect(const Options &options);
int RunCompare(const Options &options);

// Runs the chosen start-up on the configured driver (the sequence named by
// --sequence on the open bus, else sensor_init through the table the host
// holds) and returns its steps on the bus.
std::vector<sim::BusStep> RunStartUp(const Options &options);

}  // namespace ar0330::simcli

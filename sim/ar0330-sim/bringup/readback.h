// SPDX-License-Identifier: MIT
// Board bring-up: replay the start-up (script), read the registers back
// (readback) and compare a capture with what the driver meant (compare).
// Each runs the real driver's start-up on the simulated bus; what the sensor
// should hold afterwards is what the simulated chip holds.
#pragma once

#include "i2ctransfer.h"
#include "options.h"

namespace ar0330::simcli {

// Each returns the exit status.
int RunI2cTransfer(const Options &options);
int RunExpect(const Options &options);
int RunCompare(const Options &options);

}  // namespace ar0330::simcli

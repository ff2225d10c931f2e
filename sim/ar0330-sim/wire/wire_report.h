// SPDX-License-Identifier: MIT
// --wire: a logic-analyser capture of the sensor's bus, decoded by sigrok's
// I2C decoder, checked against the driver's start-up and the host's frames
// for the chosen mode.
#pragma once

#include "options.h"

namespace ar0330::simcli {

// Exit status: 0 when everything holds, 1 for findings, 2 for a bad file.
int RunWire(const Options &options);

}  // namespace ar0330::simcli

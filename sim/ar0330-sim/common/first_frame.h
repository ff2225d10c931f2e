// SPDX-License-Identifier: MIT
// The host's first frame after the start-up: its AE, which has measured
// nothing yet, holds the exposure the start-up left on the sensor (within
// the longest integration time of the requested frame rate) and hands it to
// the driver through the AE table; the host then fetches the sync table and
// writes the flagged entries over its own bus descriptor, as the simulator's
// frame loop does. These writes set the frame length of the requested frame
// rate and the first exposure.
#pragma once

#include <string>

#include "driver_harness.h"

namespace ar0330::simcli {

// Runs it on the simulated platform, the AE aiming at `target`; false with
// `error` set when the host cannot open its bus.
bool RunFirstFrame(int target, HostSide &host, std::string &error);

}  // namespace ar0330::simcli

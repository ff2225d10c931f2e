// SPDX-License-Identifier: MIT
// The host's first frame after the start-up: its AE starts from its first
// decision (half the longest integration time at 1x), hands it to the driver
// through the AE table, fetches the sync table and writes the flagged entries
// over its own bus descriptor, as the simulator's frame loop does. These
// writes set the frame length of the requested frame rate and the first
// exposure, which the start-up alone leaves at the sequence's own values.
#pragma once

#include <string>

#include "driver_setup.h"
#include "options.h"

namespace ar0330::simcli {

// Runs it on the simulated platform; false with `error` set when the host
// cannot open its bus.
bool RunFirstFrame(const Options &options, HostSide &host, std::string &error);

}  // namespace ar0330::simcli

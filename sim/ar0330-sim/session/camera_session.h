// SPDX-License-Identifier: MIT
// The camera session: the ISP host and the camera application around the
// real libar0330.so. It registers the driver, configures it, starts the
// sensor, optionally runs a register script, then follows the scene frame by
// frame with the host's AE and frame cycle, and stops and unregisters.
#pragma once

#include "options.h"

namespace ar0330::simcli {

// Returns the exit status.
int RunCameraSession(const Options &options);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// decode: a capture or a state file explained in the sensor's terms. The
// registers with a role in the chip model become the window, the frame and
// line length, the integration time (also in milliseconds, at the line rate
// the driver's AE gives the mode), the gains as factors and the reset and
// streaming state; every other register is listed as it is.
#pragma once

#include "options.h"

namespace ar0330::simcli {

// The exit status: 2 for a file that does not read.
int RunDecode(const Options &options);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// decode: a capture or a state file explained in the sensor's terms. The
// registers with a role in the chip model become the window, the frame and
// line length, the integration time (also in milliseconds, at the line rate
// the driver's AE gives the mode), the gains as factors and the reset and
// streaming state; every other register is listed as it is.
#pragma once

#include <string>

#include "request_options.h"

namespace ar0330::simcli {

struct DecodeOptions {
    RequestOptions request;  // the parts it does not name come from the header
    std::string path;        // the capture, "-" for standard input
};

// The exit status: 2 for a file that does not read.
int RunDecode(const DecodeOptions &options);

}  // namespace ar0330::simcli

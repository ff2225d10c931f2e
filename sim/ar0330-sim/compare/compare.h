// SPDX-License-Identifier: MIT
// ar0330-sim compare: a board's capture against the registers the driver's
// start-up and the host's first frame leave set on the simulated chip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "request_options.h"

namespace ar0330::simcli {

struct CompareOptions {
    RequestOptions request;  // the parts it does not name come from the header
    bool realtime = false;
    std::string path;  // the capture, "-" for standard input
    // Registers left out (a board changes them by itself), in the order given.
    std::vector<std::uint16_t> ignore;
};

// Exit status: 0 when every register meant matches, 1 when any differs or is
// missing, 2 for a bad capture or a run that went wrong.
int RunCompare(const CompareOptions &options);

}  // namespace ar0330::simcli

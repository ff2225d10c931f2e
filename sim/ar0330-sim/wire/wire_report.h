// SPDX-License-Identifier: MIT
// ar0330-sim wire: a logic-analyser capture of the sensor's bus, decoded by
// sigrok's I2C decoder (here, or before as text), checked against the
// driver's start-up and the host's frames for the chosen mode; saved, or
// live as it comes; its frames drawn and tabled on request.
#pragma once

#include <string>

#include "options.h"

namespace ar0330::simcli {

// What wire takes beyond the request and the capture's path and rate.
struct WireRequest {
    std::string scl;  // --scl, --sda: the channels of a saved capture
    std::string sda;
    bool live = false;  // --live: findings as they come, the summary at the end or on a signal
    // --downsample N: a dump decoded at its rate / N; 0: as its edges allow
    int downsample = 0;
};

// Exit status: 0 when everything holds, 1 for findings, 2 for bad options,
// a bad file or a decoder that failed.
int RunWire(const Options &options, const WireRequest &wire);

}  // namespace ar0330::simcli

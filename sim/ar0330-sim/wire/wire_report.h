// SPDX-License-Identifier: MIT
// ar0330-sim wire: a logic-analyser capture of the sensor's bus, decoded by
// sigrok's I2C decoder (here, or before as text), checked against the
// driver's start-up and the host's frames for the chosen mode; saved, or
// live as it comes; its frames drawn and tabled on request.
#pragma once

#include <string>

#include "bringup_options.h"

namespace ar0330::simcli {

struct WireOptions {
    RequestOptions request;
    std::string path;         // the capture, "-" for standard input
    double sampleRate = 0.0;  // --samplerate, in Hz; 0: none given
    std::string scl;          // --scl, --sda: the channels of a saved capture
    std::string sda;
    bool live = false;     // --live: findings as they come, the summary at the end or on a signal
    std::string csvPath;   // the capture's frames as a table
    std::string plotPath;  // and as a chart
    // --downsample N: a dump decoded at its rate / N; 0: as its edges allow
    int downsample = 0;
};

// Exit status: 0 when everything holds, 1 for findings, 2 for bad options,
// a bad file, a decoder that failed or a start-up that went wrong.
int RunWire(const WireOptions &options);

}  // namespace ar0330::simcli

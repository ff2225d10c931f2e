// SPDX-License-Identifier: MIT
// The wire check on a running capture (sigrok-cli --continuous piped in):
// decoder lines checked as they come, for as long as they come. Each finding
// is printed when it is made, with its time; on a terminal a status line
// (frames seen, findings) is kept up to date in place; at the end of the
// input, or on SIGINT or SIGTERM, the summary. A capture begun after the
// start-up checks the frames alone and says so. Memory stays flat however
// long it runs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "wire_check.h"

namespace ar0330::simcli {

struct LiveStreams {
    std::FILE *in = nullptr;      // decoder lines, read through its descriptor (nothing
                                  // read ahead into the stream's buffer)
    std::string name;             // of the input, in error lines
    std::FILE *out = nullptr;     // findings, then the summary
    std::FILE *status = nullptr;  // the status line, where it is a terminal
    bool statusIsTerminal = false;
    // What to check where no I2C transfer came.
    std::string channelHint = kDecoderChannelHint;
    bool *stopped = nullptr;  // where given, set when SIGINT or SIGTERM ended the run
    std::string header = {};  // the report's first lines: what is checked, at what rate
};

// Exit status: 0 when everything held, 1 for findings, 2 for input that is
// not decoder output (the reason in `error`, one line; the summary of what
// was checked until then is printed all the same), a run without one I2C
// transfer, or a capture too coarse to judge (WireResolution; findings wait
// until the first kMeasuredTransfers have measured it). A transfer cut off
// where the run stops is not judged, and said so before the summary.
inline constexpr std::size_t kMeasuredTransfers = 4;
int CheckLive(const WireExpectation &expected, double sampleRate, const LiveStreams &streams,
              std::string &error, const std::vector<WireExpectation> *candidates = nullptr,
              bool modeGiven = true);

}  // namespace ar0330::simcli

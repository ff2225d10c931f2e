// SPDX-License-Identifier: MIT
// The frames of a capture as the wire check saw them: each burst of the
// host's writes with the exposure the sensor held after it, the start-up's
// end and the findings, for the chart (--plot) and the table (--csv).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ar0330::simcli {

struct WireFrame {
    double ms = 0.0;               // the burst's first transfer, from the capture's start
    std::uint32_t frameLines = 0;  // frame length register after the burst
    std::uint32_t intTime = 0;     // integration register after the burst
    std::uint32_t againCode = 0;   // analog gain code after the burst
    std::uint32_t dgain = 0;       // digital gain register after the burst
    double frameMs = 0.0;          // the frame it sets, as long as its frame length lasts
};

struct WireFinding {
    double ms = 0.0;
    std::size_t number = 0;  // in the report's order, from 1
    const char *kind = "";   // a word or two: "differs", "nack", "period", ...
    bool startUp = false;    // made in a start-up
};

struct WireFrames {
    std::vector<WireFrame> frames;
    std::vector<WireFinding> findings;
    double startupEndMs = -1.0;  // the start-up's last stop; < 0: not in the capture
    double endMs = 0.0;          // the capture's last stop
};

// A row a burst and a row a finding of a start-up, in time order:
// "frame,time_ms,frame_lines,int_time,again_code,again,dgain,findings,kinds",
// where a start-up's row is "start-up" with the exposure left empty, and
// kinds lists the row's findings as NUMBER:KIND.
std::string WireCsvText(const WireFrames &frames);
// Frame length and integration time, and the total gain, against time, the
// start-up's end and each finding marked.
std::string WirePlotSvg(const WireFrames &frames, const std::string &title);

}  // namespace ar0330::simcli

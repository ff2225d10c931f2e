// SPDX-License-Identifier: MIT
// The limits of what the desk kit takes, each named once for its readers,
// its option checks and its help. The longest line of a text file is
// sim::kLongestLine (text_limits.h), shared with the simulated bus.
#pragma once

#include <cstddef>

namespace ar0330::simcli {

// A frame or a transfer counted from 0: a scene's step (--scene step:A:B@N),
// the ends of a pixel-detect window and the transfer or pause a fault of the
// bus dump hits (--vcd-fault KIND@N).
inline constexpr long kLargestIndex = 1000000;
// The frames a run takes (--frames).
inline constexpr long kMostFrames = 100000;
// A side of a picture in pixels ("WxH").
inline constexpr long kLargestSide = 65535;
// A scene's brightness in lux lies above 0 and below this.
inline constexpr double kBrightestLux = 1e7;
// A sample rate in Hz (--samplerate).
inline constexpr double kLowestRate = 1;
inline constexpr double kHighestRate = 1e12;
// The comment lines of a capture's header kept, at most: its keys are a
// handful.
inline constexpr std::size_t kHeaderLines = 64;

}  // namespace ar0330::simcli

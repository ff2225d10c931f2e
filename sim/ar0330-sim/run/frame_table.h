// SPDX-License-Identifier: MIT
// The camera session's frame table: a line per frame, and the note the last
// line adds where the run ends at an exposure limit.
#pragma once

#include <cstdio>
#include <string>

#include "exposure_model.h"
#include "frame_record.h"

namespace ar0330::simcli {

void PrintFrameHeader(std::FILE *out, bool wdr);
void PrintFrame(std::FILE *out, const FrameRecord &record, bool wdr);

// Empty, or ", clipped at ..." with the last frame's exposure.
std::string LimitNote(ExposureLimit limit, const FrameRecord &last);

}  // namespace ar0330::simcli

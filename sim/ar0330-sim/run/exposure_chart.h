// SPDX-License-Identifier: MIT
// The camera session's exposure chart: scene, level, integration time and
// gain over the frames, as SVG.
#pragma once

#include <string>
#include <vector>

#include "camera_session.h"
#include "frame_record.h"

namespace ar0330::simcli {

// Titled with the size, frame rate, WDR mode and scene.
std::string PlotSvg(const std::vector<FrameRecord> &records, const RunOptions &options);

}  // namespace ar0330::simcli

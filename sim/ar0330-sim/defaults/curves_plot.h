// SPDX-License-Identifier: MIT
// --plot-curves: the tone curves of the ISP record in one SVG chart.
#pragma once

#include <cstdint>
#include <string>

#include "ar0330/types.h"

namespace ar0330::simcli {

// The tone curve (the linear gamma, or the WDR one) and, in WDR, the short-
// and long-exposure curves: each as its points over the input range, both
// axes in percent of full scale; one <path class="curve"> per curve, each
// ending on the chart's top edge where it reaches full scale; under them a
// panel of the driver's analog gain steps, a <path class="step"> diamond at
// each step's code and gain, over the chip's gain for every code (one
// <path class="chip">).
std::string CurvesSvg(const IspCmosDefault &isp, bool wdr, const std::string &title);

}  // namespace ar0330::simcli

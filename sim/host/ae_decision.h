// SPDX-License-Identifier: MIT
// One frame's decision of the host's AE algorithm, in the units of the AE
// callbacks: what the AE decides and what the frame cycle hands the driver.
#pragma once

#include <cstdint>

#include "ar0330/types.h"
#include "ar0330_chip.h"

namespace ar0330::sim {

struct AeDecision {
    std::uint32_t intTime = 0;                     // lines; the long exposure in WDR
    std::uint32_t shortIntTime = 0;                // lines; the short exposure, WDR only
    std::uint32_t again = AR0330_AE_GAIN_UNIT;     // analog gain asked of cmos_calc_again
    std::uint32_t dgain = chip::kDigitalGainUnit;  // digital gain register, its unit 1x
};

}  // namespace ar0330::sim

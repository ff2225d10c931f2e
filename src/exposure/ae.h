// SPDX-License-Identifier: MIT
// AE callbacks, reached through AeExpFunction only.
#pragma once

#include <cstdint>

#include "ar0330/types.h"

extern "C" {

// Declares the callbacks by which the AE reads its defaults and limits, sets the frame timing, and
// stores integration times and gains in the shared sync table, from which the host later takes
// them.
std::int32_t cmos_get_ae_default(AeSensorDefault *pstAeDef);
void cmos_set_fps(float f32Fps, AeSensorDefault *pstAeDef);
void cmos_set_frame_lines(std::uint32_t u32FrameLines, AeSensorDefault *pstAeDef);
void cmos_update_int_time(std::uint32_t u32IntTime);
void cmos_update_gains(std::uint32_t u32AgainIndex, std::uint32_t u32Dgain);
void cmos_calc_again(std::uint32_t *pu32Again, std::uint32_t *pu32AgainIndex);
void cmos_get_int_time_max(std::uint32_t u32Ratio, std::uint32_t *pu32IntTimeMax);

}  // extern "C"

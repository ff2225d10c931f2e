// SPDX-License-Identifier: MIT
// AWB defaults, reached through AwbExpFunction only.
#pragma once

#include <cstdint>

#include "ar0330/types.h"

extern "C" std::int32_t cmos_get_awb_default(AwbSensorDefault *pstAwbDef);

// Placeholder until the pipeline defaults land.
#include <cstdint>

#include "ar0330/ar0330.h"

extern "C" {
std::int32_t cmos_get_isp_default(IspCmosDefault *) { return -1; }
std::int32_t cmos_get_isp_black_level(IspBlackLevel *) { return -1; }
}

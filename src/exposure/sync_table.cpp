// Placeholder until the sync table lands.
#include <cstdint>

#include "ar0330/ar0330.h"

extern "C" std::int32_t cmos_get_sns_regs_info(SnsRegsInfo *) { return -1; }

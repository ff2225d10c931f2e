// Placeholder until the AWB defaults land.
#include "tuning/awb.h"

extern "C" std::int32_t cmos_get_awb_default(AwbSensorDefault *) { return -1; }

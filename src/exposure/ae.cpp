// Placeholder until the AE callbacks land.
#include "exposure/ae.h"

extern "C" {
std::int32_t cmos_get_ae_default(AeSensorDefault *) { return -1; }
void cmos_set_fps(float, AeSensorDefault *) {}
void cmos_set_frame_lines(std::uint32_t, AeSensorDefault *) {}
void cmos_update_int_time(std::uint32_t) {}
void cmos_update_gains(std::uint32_t, std::uint32_t) {}
void cmos_calc_again(std::uint32_t *, std::uint32_t *) {}
void cmos_get_int_time_max(std::uint32_t, std::uint32_t *) {}
}

// Placeholder until the start-up sequences land.
#include <cstdint>

#include "ar0330/ar0330.h"

extern "C" {
void sensor_init(void) {}
void sensor_init_2M_1080p(void) {}
void sensor_init_3M_1536p_mipi(void) {}
void sensor_init_3M_1296p_mipi(void) {}
void sensor_init_3M_1296p(void) {}
void sensor_init_3M_1536p(void) {}
void cmos_set_pixel_detect(std::uint32_t) {}
}

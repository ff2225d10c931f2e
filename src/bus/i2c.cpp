// Placeholder until the bus lands.
#include <cstdint>

#include "ar0330/ar0330.h"

extern "C" {
std::int32_t sensor_i2c_init(void) { return -1; }
std::int32_t sensor_i2c_exit(void) { return -1; }
std::int32_t sensor_write_register(std::int32_t, std::int32_t) { return -1; }
std::int32_t sensor_read_register(std::int32_t) { return 0; }
void sensor_prog(const std::uint32_t *) {}
std::int32_t sensor_exit(void) { return sensor_i2c_exit(); }
}

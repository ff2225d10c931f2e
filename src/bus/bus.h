// SPDX-License-Identifier: MIT
// The bus descriptor, and the bus services the start-up sequences share
// with register scripts.
#pragma once

#include <cstdint>

extern "C" {

// The descriptor of /dev/i2c-0, negative while the bus is closed. It
// survives sensor_global_init: an open bus stays open.
extern std::int32_t g_i2c_fd;

}  // extern "C"

namespace ar0330::bus {

// Blocks the calling thread for the given milliseconds with one nanosleep;
// the sleep's result is not examined.
void PauseMs(std::uint16_t milliseconds);

}  // namespace ar0330::bus

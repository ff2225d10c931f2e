// SPDX-License-Identifier: MIT
// Linux i2c-dev, as its standard tools use it (<linux/i2c-dev.h>), over a
// plain I2C adapter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

namespace ar0330::sim {

// I2C_SLAVE and I2C_SLAVE_FORCE (the platform's select among them), I2C_FUNCS,
// I2C_RDWR and I2C_SMBUS; false when `request` is none of them.
bool I2cDevIoctl(Platform &p, Descriptor &d, unsigned long request, void *argument, Operation &op);

// write and read on a descriptor that selected a device by its 7-bit
// address: one message each, of at most kMaxMessageBytes.
void I2cDevWrite(Platform &p, const Descriptor &d, const std::uint8_t *bytes, std::size_t length,
                 Operation &op);
void I2cDevRead(Platform &p, const Descriptor &d, std::uint8_t *bytes, std::size_t length,
                Operation &op);

}  // namespace ar0330::sim

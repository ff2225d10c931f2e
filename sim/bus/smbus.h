// SPDX-License-Identifier: MIT
// The kernel's SMBus emulation over a plain I2C adapter: an I2C_SMBUS ioctl
// becomes the I2C messages Linux builds for it (i2c_smbus_xfer_emulated),
// sent through the same wire.
#pragma once

#include "platform.h"

namespace ar0330::sim {

// `argument` is the caller's struct i2c_smbus_ioctl_data; `address` the
// descriptor's 7-bit address. Answers 0, with the data read filled in. What
// i2c-dev and the emulation refuse gets their errno: EFAULT for no argument,
// EINVAL for an unknown size or direction, missing data or a block above 32
// bytes, EOPNOTSUPP for block reads and block process calls (the adapter
// takes no lengths read from the device).
void SmbusTransfer(Platform &p, unsigned long address, void *argument, Operation &op);

}  // namespace ar0330::sim

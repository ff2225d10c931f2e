// SPDX-License-Identifier: MIT
// The adapter's side of the bus: I2C messages sent to the chip.
#pragma once

#include <linux/i2c.h>

#include <cstddef>

#include "platform.h"

namespace ar0330::sim {

// i2c-dev refuses messages longer than this.
inline constexpr std::size_t kMaxMessageBytes = 8192;

// Sends checked messages in order, joined by repeated starts. Only the chip's
// device address is acknowledged: a message to any other address, or with a
// 10-bit one, fails the transfer with ENXIO after the messages before it were
// carried out. Messages whose length the device sends (I2C_M_RECV_LEN) are
// refused with EOPNOTSUPP before any goes out, as an adapter without them
// does. A transfer that does not reach the state file fails with EIO.
// Answers the number of messages.
void SendMessages(Platform &p, i2c_msg *messages, std::size_t count, Operation &op);

}  // namespace ar0330::sim

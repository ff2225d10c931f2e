// SPDX-License-Identifier: MIT
#include "i2c_dev.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>

#include "operation_log.h"
#include "platform_protocol.h"
#include "smbus.h"
#include "wire.h"

namespace ar0330::sim {
namespace {

// Answers the i2c-dev side of a bus descriptor: ioctl requests, and plain reads and writes turned
// into single messages. I2cDevIoctl fills in the operation and returns true for a request it
// knows; for another it returns false and leaves the operation untouched, so that the caller can
// go on. Reads and writes pass through OneMessage and I2C_RDWR through Transfer, and both end in
// SendMessages. Reads, writes and SMBus transfers take their address from the descriptor's last
// select, while I2C_RDWR messages carry their own.
constexpr unsigned long kMaxDeviceAddress = 0x7F;

// I2C_RDWR: every message is checked before any reaches the bus, as i2c-dev
// does; then they go out in order.
void Transfer(Platform &p, void *argument, Operation &op) {
    const auto *data = static_cast<const i2c_rdwr_ioctl_data *>(argument);
    if (data == nullptr) {
        Fill(op, -1, EFAULT);
        return;
    }
    if (data->msgs == nullptr || data->nmsgs == 0 || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        Fill(op, -1, EINVAL);
        return;
    }
    for (std::uint32_t i = 0; i < data->nmsgs; ++i) {
        const i2c_msg &msg = data->msgs[i];
        if (msg.len > kMaxMessageBytes) {
            Fill(op, -1, EINVAL);
            return;
        }
        if (msg.buf == nullptr && msg.len > 0) {
            Fill(op, -1, EFAULT);
            return;
        }
    }
    SendMessages(p, data->msgs, data->nmsgs, op);
}

void OneMessage(Platform &p, const Descriptor &d, std::uint16_t flags, std::uint8_t *bytes,
                std::size_t length, Operation &op) {
    // The length is cut before the cast because a message length has 16 bits: 70000 would
    // otherwise wrap to 4464.
    const auto taken = static_cast<std::uint16_t>(std::min(length, kMaxMessageBytes));
    i2c_msg msg{static_cast<std::uint16_t>(WireAddress(d)), flags, taken, bytes};
    SendMessages(p, &msg, 1, op);
    // A positive result is replaced by the byte count, since read and write answer in bytes and
    // not in messages.
    if (op.result > 0) {
        Fill(op, taken, 0);
    }
}

}  // namespace

bool I2cDevIoctl(Platform &p, Descriptor &d, unsigned long request, void *argument, Operation &op) {
    const unsigned long value = op.argument;
    switch (request) {
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
            if (value > kMaxDeviceAddress) {
                Fill(op, -1, EINVAL);
            } else {
                d.selected = true;
                d.device = value;
                // A forced select of 0x20 also passes the 7-bit range check; SelectsFrames decides
                // that it means the 8-bit write address of device 0x10.
                d.platformFrames = SelectsFrames(request, value);
                Fill(op, 0, 0);
            }
            return true;
        case I2C_FUNCS:
            if (argument == nullptr) {
                Fill(op, -1, EFAULT);
            } else {
                *static_cast<unsigned long *>(argument) = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
                Fill(op, 0, 0);
            }
            return true;
        case I2C_RDWR:
            Transfer(p, argument, op);
            return true;
        case I2C_SMBUS:
            SmbusTransfer(p, WireAddress(d), argument, op);
            return true;
        default:
            return false;
    }
}

void I2cDevWrite(Platform &p, const Descriptor &d, const std::uint8_t *bytes, std::size_t length,
                 Operation &op) {
    // The message is only read from.
    OneMessage(p, d, 0, const_cast<std::uint8_t *>(bytes), length, op);
}

void I2cDevRead(Platform &p, const Descriptor &d, std::uint8_t *bytes, std::size_t length,
                Operation &op) {
    OneMessage(p, d, I2C_M_RD, bytes, length, op);
}

}  // namespace ar0330::sim

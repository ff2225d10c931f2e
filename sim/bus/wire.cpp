// SPDX-License-Identifier: MIT
#include "wire.h"

#include <cerrno>

#include "operation_log.h"

namespace ar0330::sim {

void SendMessages(Platform &p, i2c_msg *messages, std::size_t count, Operation &op) {
    bool writes = false;
    for (std::size_t i = 0; i < count; ++i) {
        if ((messages[i].flags & I2C_M_RECV_LEN) != 0) {
            Fill(op, -1, EOPNOTSUPP);
            return;
        }
        writes = writes || (messages[i].flags & I2C_M_RD) == 0;
    }
    if (!BeginTransfer(p, writes)) {
        Fill(op, -1, EIO);
        return;
    }
    // Only register writes are kept: a write of an address alone moves the
    // pointer, which the state file does not hold.
    const std::size_t before = p.writes.size();
    Fill(op, static_cast<long>(count), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const i2c_msg &msg = messages[i];
        if (p.sensorMissing || (msg.flags & I2C_M_TEN) != 0 || msg.addr != chip::kDeviceAddress) {
            Fill(op, -1, ENXIO);
            break;
        }
        if ((msg.flags & I2C_M_RD) != 0) {
            p.chip.WireRead(msg.buf, msg.len);
        } else if (msg.len > 0) {
            WireWrite(p, msg.buf, msg.len);
        }
    }
    if (!EndTransfer(p, p.writes.size() != before)) {
        Fill(op, -1, EIO);
    }
}

}  // namespace ar0330::sim

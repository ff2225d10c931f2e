// SPDX-License-Identifier: MIT
#include "platform_protocol.h"

#include <linux/i2c-dev.h>

#include <cerrno>

#include "operation_log.h"

namespace ar0330::sim {
namespace {

// Turns width commands and raw frames into register writes on the simulated chip, leaving each
// outcome in the caller's Operation. Widths stored in the descriptor decide how a later frame is
// split. Chip writes run between BeginTransfer and EndTransfer, so the caller must hold the
// platform's lock.
static_assert(kCmdSetDevice == I2C_SLAVE_FORCE, "device select is i2c-dev's I2C_SLAVE_FORCE");

// One above the highest 7-bit address, so it never equals the sensor's.
constexpr unsigned long kNoDevice = 0x80;

std::uint16_t Decode(const std::uint8_t *bytes, std::size_t width) {
    return width == 2 ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : bytes[0];
}

}  // namespace

bool SelectsFrames(unsigned long request, unsigned long device) {
    // 0x20 passes, since 0x20 >> 1 is 0x10; 0x21 has the read bit set and fails.
    return request == kCmdSetDevice && (device & 1) == 0 && (device >> 1) == chip::kDeviceAddress;
}

unsigned long WireAddress(const Descriptor &d) {
    if (!d.selected) {
        return kNoDevice;
    }
    return d.platformFrames ? d.device >> 1 : d.device;
}

bool WidthCommand(Descriptor &d, unsigned long request, unsigned long value, Operation &op) {
    if (request != kCmdSetRegisterWidth && request != kCmdSetValueWidth) {
        return false;
    }
    if (value > 1) {
        Fill(op, -1, EINVAL);
    } else {
        (request == kCmdSetRegisterWidth ? d.addressBytes : d.valueBytes) = value + 1;
        Fill(op, 0, 0);
    }
    return true;
}

void FrameWrite(Platform &p, const Descriptor &d, const std::uint8_t *bytes, std::size_t length,
                Operation &op) {
    // Checked before decoding, so Decode never reads past the buffer.
    if (length != d.addressBytes + d.valueBytes) {
        Fill(op, -1, EINVAL);
        return;
    }
    // The one place a frame is read: the step it is, applied or not.
    op.hasStep = true;
    op.step.reg = Decode(bytes, d.addressBytes);
    op.step.value = Decode(bytes + d.addressBytes, d.valueBytes);
    if (p.sensorMissing || WireAddress(d) != chip::kDeviceAddress) {
        Fill(op, -1, ENXIO);
        return;
    }
    if (!BeginTransfer(p, true)) {
        Fill(op, -1, EIO);
        return;
    }
    WriteRegister(p, op.step.reg, op.step.value);
    op.step.applied = true;
    Fill(op, static_cast<long>(length), 0);
    // A failed save turns the result into EIO, but `applied` stays true because the register write
    // was already made.
    if (!EndTransfer(p, true)) {
        Fill(op, -1, EIO);
    }
}

}  // namespace ar0330::sim

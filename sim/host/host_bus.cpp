// SPDX-License-Identifier: MIT
#include "host_bus.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim_bus.h"

namespace ar0330::sim {

namespace {

// The bus driver's width argument: 0 for one byte, 1 for two.
unsigned long WidthArgument(std::uint32_t bytes) {
    return bytes == 2 ? 1 : 0;
}

}  // namespace

HostBus::~HostBus() {
    // Descriptor 0 is valid, so only the initial -1 or a failed open skips the close.
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool HostBus::Open(std::string &error) {
    fd_ = open(kBusPath, O_RDWR);
    if (fd_ < 0) {
        error = std::string("the host cannot open ") + kBusPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool HostBus::Write(const SnsRegEntry &entry) {
    // The descriptor's device and widths are set again before each write, because the next entry
    // may carry others.
    if (ioctl(fd_, kCmdSetDevice, static_cast<unsigned long>(entry.u8BusAddr)) < 0 ||
        ioctl(fd_, kCmdSetRegisterWidth, WidthArgument(entry.u32RegisterBytes)) < 0 ||
        ioctl(fd_, kCmdSetValueWidth, WidthArgument(entry.u32ValueBytes)) != 0) {
        return false;
    }
    std::uint8_t frame[4];
    std::size_t length = 0;
    // The low byte goes first in the buffer: register 0x3012 becomes 0x12, 0x30. The limit of two
    // bytes here and in the value loop keeps the total within the four bytes of the frame.
    for (std::uint32_t i = 0; i < entry.u32RegisterBytes && i < 2; ++i) {
        frame[length++] = static_cast<std::uint8_t>(entry.u32Register >> (8 * i));
    }
    for (std::uint32_t i = 0; i < entry.u32ValueBytes && i < 2; ++i) {
        frame[length++] = static_cast<std::uint8_t>(entry.u32Value >> (8 * i));
    }
    // A short write counts as a failure.
    return write(fd_, frame, length) == static_cast<ssize_t>(length);
}

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
// Register access over the platform's i2c bus driver behind /dev/i2c-0.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "ar0330/ar0330.h"
#include "bus/bus.h"

namespace {

constexpr char kBusDevice[] = "/dev/i2c-0";

// Commands of the platform's bus driver. Device select is the i2c-dev request
// I2C_SLAVE_FORCE; the two width commands follow it and take 1 for a width of
// two bytes.
constexpr unsigned long kCmdSetDev = 0x0706;
constexpr unsigned long kCmdSetRegWidth = 0x0709;
constexpr unsigned long kCmdSetDataWidth = 0x070A;
constexpr unsigned long kWidthTwoBytes = 1;

// One register per write: address, then value, each low byte first.
constexpr std::size_t kFrameBytes = 4;

// Register-script words: tag in bits 31..16, operand in bits 15..0.
constexpr std::uint32_t kScriptTagPause = 0xFFFE;
constexpr std::uint32_t kScriptTagEnd = 0xFFFF;

constexpr std::uint32_t kMsPerSecond = 1000;
constexpr long kNsPerMs = 1000000;

}  // namespace

extern "C" {
// The sensor's 8-bit write address, and the widths of a register address and
// of its value in bytes; the sync table hands them to the host as well.
extern const std::uint8_t sensor_i2c_addr = 0x20;
extern const std::uint32_t sensor_addr_byte = 2;
extern const std::uint32_t sensor_data_byte = 2;

std::int32_t g_i2c_fd = -1;
}

namespace ar0330::bus {

void PauseMs(std::uint16_t milliseconds) {
    const timespec request{static_cast<time_t>(milliseconds / kMsPerSecond),
                           static_cast<long>(milliseconds % kMsPerSecond) * kNsPerMs};
    nanosleep(&request, nullptr);
}

}  // namespace ar0330::bus

extern "C" {

std::int32_t sensor_i2c_init(void) {
    if (g_i2c_fd >= 0) {
        return 0;
    }
    g_i2c_fd = open(kBusDevice, O_RDWR);
    if (g_i2c_fd < 0) {
        std::puts("Open /dev/i2c-0 error!");
        return -1;
    }
    const int selected = ioctl(g_i2c_fd, kCmdSetDev, static_cast<unsigned long>(sensor_i2c_addr));
    if (selected < 0) {
        // A descriptor without a selected device would send frames to whatever
        // address it holds: give it up, so the next init opens and selects anew.
        std::puts("CMD_SET_DEV error!");
        close(g_i2c_fd);
        g_i2c_fd = -1;
        return selected;
    }
    return 0;
}

std::int32_t sensor_i2c_exit(void) {
    if (g_i2c_fd < 0) {
        return -1;
    }
    close(g_i2c_fd);
    g_i2c_fd = -1;
    return 0;
}

std::int32_t sensor_write_register(std::int32_t s32Addr, std::int32_t s32Data) {
    const auto address = static_cast<std::uint32_t>(s32Addr);
    const auto value = static_cast<std::uint32_t>(s32Data);
    const std::uint8_t frame[kFrameBytes] = {
        static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};

    // The frame layout is announced before every frame, not once per open.
    // The two answers are judged differently, as the bus driver gives them:
    // the register width fails only when negative (a positive answer is a
    // success), the data width succeeds only with 0, so a positive answer
    // there skips the frame.
    if (ioctl(g_i2c_fd, kCmdSetRegWidth, kWidthTwoBytes) < 0) {
        std::puts("CMD_SET_REG_WIDTH error!");
        return -1;
    }
    if (ioctl(g_i2c_fd, kCmdSetDataWidth, kWidthTwoBytes) != 0) {
        std::puts("nolu_i2c write faild!");
        return -1;
    }
    // A short write left the register unwritten.
    if (write(g_i2c_fd, frame, kFrameBytes) != static_cast<ssize_t>(kFrameBytes)) {
        std::puts("I2C_WRITE error!");
        return -1;
    }
    return 0;
}

// The bus is write-only for this driver.
std::int32_t sensor_read_register(std::int32_t) {
    return 0;
}

void sensor_prog(const std::uint32_t *pu32Script) {
    for (const std::uint32_t *word = pu32Script;; ++word) {
        const std::uint32_t tag = *word >> 16;
        const auto operand = static_cast<std::uint16_t>(*word);
        if (tag == kScriptTagEnd) {
            return;
        }
        if (tag == kScriptTagPause) {
            ar0330::bus::PauseMs(operand);
        } else {
            sensor_write_register(static_cast<std::int32_t>(tag), operand);
        }
    }
}

std::int32_t sensor_exit(void) {
    return sensor_i2c_exit();
}

}  // extern "C"

// SPDX-License-Identifier: MIT
// The kernel's SMBus emulation on the simulated adapter: each transaction
// reaches the sensor as the I2C messages Linux builds for it, and what the
// kernel refuses gets its errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::RegisterWrite;
using Writes = std::vector<RegisterWrite>;

class SmbusTest : public BusTest {
  protected:
    void SetUp() override {
        BusTest::SetUp();
        fd_ = open("/dev/i2c-0", O_RDWR);
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(ioctl(fd_, I2C_SLAVE, 0x10UL), 0);
    }
    void TearDown() override {
        close(fd_);
        BusTest::TearDown();
    }
    int Smbus(std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
              i2c_smbus_data *data) {
        i2c_smbus_ioctl_data request{readWrite, command, size, data};
        return ioctl(fd_, I2C_SMBUS, &request);
    }
    // Sets registers through plain I2C: address, then the values.
    void Put(std::vector<std::uint8_t> bytes) {
        i2c_msg msg{0x10, 0, static_cast<std::uint16_t>(bytes.size()), bytes.data()};
        i2c_rdwr_ioctl_data transfer{&msg, 1};
        ASSERT_EQ(ioctl(fd_, I2C_RDWR, &transfer), 1);
    }
    int fd_ = -1;
};

TEST_F(SmbusTest, WordTransactionsGoLowByteFirstAfterTheCommand) {
    Put({0x30, 0x60, 0x00, 0x12});
    const std::size_t before = Bus().Writes().size();

    // Write word data: the command, then the word low byte first. To the
    // sensor that is the address 0x3060 and one byte of a value, dropped.
    i2c_smbus_data data{};
    data.word = 0xAB60;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_WORD_DATA, &data), 0);
    EXPECT_EQ(Bus().Writes().size(), before);
    EXPECT_EQ(Bus().AnalogGainCode(), 0x0012);

    // Read word data: the command alone (half an address, dropped), then two
    // bytes from the register pointer, which the write left at 0x3060; the
    // first byte read is the word's low byte.
    data.word = 0;
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x30, I2C_SMBUS_WORD_DATA, &data), 0);
    EXPECT_EQ(data.word, 0x1200);

    // A process call: the word written, then two bytes read, in one transfer.
    Put({0x30, 0x12, 0x05, 0x14});
    data.word = 0x0012;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_PROC_CALL, &data), 0);
    EXPECT_EQ(data.word, 0x1405);
}

TEST_F(SmbusTest, ByteAndBlockTransactionsReachTheRegisters) {
    // I2C block write: the command, then the block's bytes: a whole write.
    i2c_smbus_data data{};
    data.block[0] = 3;
    data.block[1] = 0x12;
    data.block[2] = 0x05;
    data.block[3] = 0x14;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_I2C_BLOCK_DATA, &data), 0);
    // SMBus block write: the command, the count, then the bytes.
    data.block[0] = 2;
    data.block[1] = 0x0A;
    data.block[2] = 0x04;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_BLOCK_DATA, &data), 0);
    EXPECT_EQ(Bus().Writes(), (Writes{{0x3012, 0x0514}, {0x3002, 0x0A04}}));

    // Byte data write: command and byte make an address; receive byte then
    // reads on from it, a register a byte.
    data.byte = 0x12;
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_BYTE_DATA, &data), 0);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data), 0);
    EXPECT_EQ(data.byte, 0x05);
    // Send byte: half an address, dropped; the pointer stays at 0x3014.
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0x30, I2C_SMBUS_BYTE, nullptr), 0);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data), 0);
    EXPECT_EQ(data.byte, 0x00);

    // I2C block read: the command, then as many bytes as asked from the
    // pointer (set to the chip version); the broken form asks for 32.
    Put({0x30, 0x00});
    data.block[0] = 4;
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x30, I2C_SMBUS_I2C_BLOCK_DATA, &data), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data.block, data.block + 5),
              (std::vector<std::uint8_t>{4, 0x26, 0x04, 0x0A, 0x04}));
    Put({0x30, 0x00});
    data.block[0] = 0;
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0x30, I2C_SMBUS_I2C_BLOCK_BROKEN, &data), 0);
    EXPECT_EQ(data.block[0], 32);
    EXPECT_EQ(data.block[1], 0x26);
    EXPECT_EQ(data.block[19], 0x05);  // 0x3012
    EXPECT_EQ(data.block[20], 0x14);
}

TEST_F(SmbusTest, QuickIsTheAddressAloneAndOnlyTheSensorAcknowledges) {
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr), 0);
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_QUICK, nullptr), 0);
    EXPECT_TRUE(Bus().Writes().empty());
    ASSERT_EQ(ioctl(fd_, I2C_SLAVE, 0x11UL), 0);
    EXPECT_EQ(Smbus(I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr), -1);
    EXPECT_EQ(errno, ENXIO);
    i2c_smbus_data data{};
    EXPECT_EQ(Smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data), -1);
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(SmbusTest, WhatTheKernelRefusesGetsItsErrno) {
    i2c_smbus_data big{};
    big.block[0] = I2C_SMBUS_BLOCK_MAX + 1;
    i2c_smbus_data data{};
    const struct {
        const char *name;
        std::uint8_t readWrite;
        std::uint32_t size;
        i2c_smbus_data *data;
        int error;
    } cases[] = {
        {"unknown size", I2C_SMBUS_READ, 9, &data, EINVAL},
        {"unknown direction", 2, I2C_SMBUS_BYTE_DATA, &data, EINVAL},
        {"no data", I2C_SMBUS_READ, I2C_SMBUS_WORD_DATA, nullptr, EINVAL},
        {"I2C block above 32", I2C_SMBUS_WRITE, I2C_SMBUS_I2C_BLOCK_DATA, &big, EINVAL},
        {"I2C block read above 32", I2C_SMBUS_READ, I2C_SMBUS_I2C_BLOCK_DATA, &big, EINVAL},
        {"block write above 32", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_DATA, &big, EINVAL},
        {"block read", I2C_SMBUS_READ, I2C_SMBUS_BLOCK_DATA, &data, EOPNOTSUPP},
        {"block process call", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_PROC_CALL, &data, EOPNOTSUPP},
    };
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(Smbus(c.readWrite, 0x30, c.size, c.data), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    EXPECT_EQ(ioctl(fd_, I2C_SMBUS, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_TRUE(Bus().Writes().empty());
}

}  // namespace
}  // namespace ar0330::test

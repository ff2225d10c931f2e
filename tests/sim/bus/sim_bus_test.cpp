// SPDX-License-Identifier: MIT
// The simulated bus itself: what it takes over, what it passes through, and
// how its bus driver and sensor answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::RegisterWrite;

// Owns at most one bus descriptor at a time, in fd_, and closes it when the test ends. A test that
// closes fd_ itself has to set it to -1 or open again, or the teardown would close a number that
// may by then belong to something else.
class SimBusTest : public BusTest {
  protected:
    // The descriptor is closed before the base fixture's teardown runs, so that close is still
    // part of the running test. The value -1 means nothing is open.
    void TearDown() override {
        if (fd_ >= 0) {
            close(fd_);
        }
        BusTest::TearDown();
    }
    // Stores the descriptor for the teardown and also returns it, so that a test can assert on the
    // result. An earlier descriptor is overwritten, not closed: close it before calling this a
    // second time.
    int OpenDevice() {
        fd_ = open("/dev/i2c-0", O_RDWR);
        return fd_;
    }
    int fd_ = -1;
};

// Calls on other files have to reach the real system and leave the bus's log empty, although they
// go through the same open, write, ioctl and close that the bus answers.
TEST_F(SimBusTest, OtherPathsAndDescriptorsPassThrough) {
    const int other = open("/dev/null", O_WRONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(write(other, "abcd", 4), 4);
    // /dev/null itself knows no bus commands.
    EXPECT_EQ(ioctl(other, sim::kCmdSetDevice, 0x20UL), -1);
    EXPECT_EQ(close(other), 0);
    EXPECT_EQ(Bus().LogSize(), 0u);

    // Once closed, the bus's descriptor number is the program's again.
    ASSERT_GE(OpenDevice(), 0);
    // POSIX gives out the lowest free descriptor number, so the next open has to return this same
    // one. That makes the write below a test of whether the bus forgot the number on close.
    const int number = fd_;
    EXPECT_EQ(close(fd_), 0);
    fd_ = -1;
    const int reused = open("/dev/null", O_WRONLY);
    ASSERT_EQ(reused, number);
    EXPECT_EQ(write(reused, "abcd", 4), 4);
    close(reused);
    // The two entries are the open and the close of the bus. A third would mean that the write to
    // the reused number was taken for bus traffic.
    EXPECT_EQ(Bus().LogSize(), 2u);
}

// In the platform's convention a write is one frame, register then value, low byte first, and its
// length has to match the selected widths. With one byte each, 0x12 0x30 sets register 0x0012 to
// 0x0030. With two bytes each, 0x12 0x30 0x14 0x05 sets register 0x3012 to 0x0514.
TEST_F(SimBusTest, FramesFollowTheWidthsAndTheSelectedDevice) {
    ASSERT_GE(OpenDevice(), 0);
    const std::uint8_t frame[] = {0x12, 0x30, 0x14, 0x05};
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x20UL), 0);
    // Both widths start at one byte.
    EXPECT_EQ(write(fd_, frame, 4), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(write(fd_, frame, 2), 2);
    EXPECT_EQ(Bus().Register(0x0012), 0x0030);
    // The width argument is a code, not a byte count: 1 selects two bytes, which is why the
    // four-byte frame fits afterwards. The code 2 is refused below.
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetRegisterWidth, 1UL), 0);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetValueWidth, 1UL), 0);
    EXPECT_EQ(write(fd_, frame, 4), 4);
    EXPECT_EQ(Bus().Register(0x3012), 0x0514);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetValueWidth, 2UL), -1);
    EXPECT_EQ(errno, EINVAL);
    // Nobody answers at another address.
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x21UL), 0);
    EXPECT_EQ(write(fd_, frame, 4), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x80UL), -1);
    EXPECT_EQ(errno, EINVAL);
    // Writes that failed, for their length or for want of a device, are not among the recorded
    // ones.
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x0012, 0x0030}, {0x3012, 0x0514}}));
}

// Bit 0 of register 0x301A resets the sensor and clears itself: 0x0059 is stored as 0x0058, and
// the value written to 0x300A before is gone. Bit 2 means streaming; 0x0058 has it clear and
// 0x0004 has it set.
TEST_F(SimBusTest, SoftResetClearsTheRegisterFileAndStreamingFollowsBit2) {
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x300A, 0x051C);
    sensor_write_register(0x301A, 0x0059);
    EXPECT_EQ(Bus().Register(0x300A), 0);
    EXPECT_EQ(Bus().Register(0x301A), 0x0058);
    EXPECT_FALSE(Bus().Streaming());
    sensor_write_register(0x301A, 0x0004);
    EXPECT_TRUE(Bus().Streaming());
    EXPECT_EQ(Bus().SoftResets(), 1u);
    // The log of writes survives a soft reset, so the write that caused the reset is counted along
    // with the one after it.
    EXPECT_EQ(Bus().WriteCount(0x301A), 2u);
}

// A pause is normally only noted down, so the two-second request has to return in under a second.
// With real sleep on, the 20,000,000 ns request has to last at least 20 ms.
TEST_F(SimBusTest, PausesAreRecordedAndTakeNoTimeUnlessReal) {
    const timespec request{2, 0};
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(nanosleep(&request, nullptr), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));

    Bus().SetRealSleep(true);
    const timespec shortRequest{0, 20000000};
    const auto realBegin = std::chrono::steady_clock::now();
    EXPECT_EQ(nanosleep(&shortRequest, nullptr), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - realBegin, std::chrono::milliseconds(20));

    // The nanoseconds field may go up to 999,999,999, so this is the smallest value that is
    // refused as too large.
    const timespec invalid{0, 1000000000};
    EXPECT_EQ(nanosleep(&invalid, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // The request that does not read is recorded with its error and is no
    // pause of the platform.
    EXPECT_EQ(PausesNs(), (std::vector<std::uint64_t>{2000000000, 20000000}));
    // The operation count includes the refused request, while the list and the sum of pauses leave
    // it out: 2,000,000,000 + 20,000,000 = 2,020,000,000 ns.
    EXPECT_EQ(Bus().Count(Op::kPause), 3u);
    const sim::Operation refused = Bus().Log().back();
    EXPECT_EQ(refused.error, EINVAL);
    EXPECT_FALSE(refused.hasStep);
    EXPECT_EQ(Bus().PausedNanoseconds(), 2020000000);
}

// A fault can let some matching operations through before it strikes. With skip at 1 and no end to
// its count, the first of four writes succeeds and the other three fail, each printing one error
// line.
TEST_F(SimBusTest, FaultsCountFromWhenTheyAreArmedAndCanLast) {
    ASSERT_EQ(sensor_i2c_init(), 0);
    sim::Fault fault;
    fault.op = Op::kWrite;
    fault.skip = 1;
    fault.count = sim::Fault::kForever;
    fault.result = -1;
    fault.error = EREMOTEIO;
    // Armed after the initialisation, so that the skip counts from here and the first write of the
    // loop is the one let through.
    Bus().Inject(fault);
    EXPECT_EQ(Printed([] {
                  for (int i = 0; i < 4; ++i) {
                      sensor_write_register(0x3000 + i, i);
                  }
              }),
              RepeatedLine("I2C_WRITE error!", 3));
    // The list holds writes the bus accepted, whether or not they changed anything: 0x3000 is
    // read-only, yet its write is listed.
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x3000, 0}}));
    EXPECT_EQ(Bus().Log().back().error, EREMOTEIO);
    EXPECT_TRUE(Bus().Log().back().injected);

    // A fault that lasts forever ends only by being cleared; the write after this succeeds again
    // on the same open bus.
    Bus().ClearFaults();
    EXPECT_EQ(sensor_write_register(0x3004, 4), 0);
}

TEST_F(SimBusTest, TheObserverSeesEveryOperationInOrder) {
    std::vector<Op> seen;
    // The callback refers to a local vector, so it has to be removed before the test returns.
    // Otherwise a later operation could write to a vector that no longer exists.
    Bus().SetObserver([&seen](const sim::Operation &op) { seen.push_back(op.op); });
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3012, 1);
    EXPECT_EQ(sensor_i2c_exit(), 0);
    Bus().SetObserver(nullptr);
    // The initialisation accounts for the open and the three ioctls, the register write is a
    // single operation, and the exit is the close.
    EXPECT_EQ(seen, (std::vector<Op>{Op::kOpen, Op::kIoctl, Op::kIoctl, Op::kIoctl, Op::kWrite,
                                     Op::kClose}));
}

// --- The standard i2c-dev interface ------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// The message keeps a pointer into the caller's bytes, not a copy. The vector has to outlive the
// transfer and must not be resized in between, which is why it is taken by non-const reference and
// temporaries are not accepted.
i2c_msg WriteMessage(std::uint16_t address, Bytes &bytes) {
    return {address, 0, static_cast<std::uint16_t>(bytes.size()), bytes.data()};
}
// The size of the vector is the number of bytes asked for, so it has to be set beforehand:
// Bytes(2) reads one register. The answer is written into the vector in place.
i2c_msg ReadMessage(std::uint16_t address, Bytes &bytes) {
    return {address, I2C_M_RD, static_cast<std::uint16_t>(bytes.size()), bytes.data()};
}

// Drives the same simulated bus through the kernel's own i2c-dev commands and the other device
// path. The descriptor goes into the inherited fd_, so the inherited teardown closes it.
class StandardInterfaceTest : public SimBusTest {
  protected:
    int OpenStandard() {
        fd_ = open("/dev/i2c/0", O_RDWR);
        return fd_;
    }
    // Sends all the messages as one combined transfer and returns the number of messages done, or
    // -1 with errno set. The list is a copy, but its buffer pointers are the caller's, so bytes
    // read still arrive in the caller's vectors.
    int Transfer(std::vector<i2c_msg> messages) {
        i2c_rdwr_ioctl_data data{messages.data(), static_cast<std::uint32_t>(messages.size())};
        return ioctl(fd_, I2C_RDWR, &data);
    }
};

// Here registers and values travel high byte first. The first two bytes of a write message set the
// register address, and each further pair is a value for the next register, two addresses on: the
// window sets 0x3002 to 0x0006 and 0x3004 to 0x0007.
TEST_F(StandardInterfaceTest, TransfersMixWritesAndReadsMostSignificantByteFirst) {
    ASSERT_GE(OpenStandard(), 0);
    unsigned long functions = 0;
    EXPECT_EQ(ioctl(fd_, I2C_FUNCS, &functions), 0);
    // A plain I2C adapter: transfers, and the kernel's SMBus emulation on them.
    EXPECT_EQ(functions, static_cast<unsigned long>(I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL));

    // Values go to the addressed register and the ones after it.
    Bytes window = {0x30, 0x02, 0x00, 0x06, 0x00, 0x07};
    EXPECT_EQ(Transfer({WriteMessage(0x10, window)}), 1);

    Bytes from3000 = {0x30, 0x00};
    // Six bytes are three registers, 0x3000, 0x3002 and 0x3004, read on from the address set by
    // the message before.
    Bytes three(6);
    Bytes exposure = {0x30, 0x12, 0x05, 0x14};
    Bytes from3012 = {0x30, 0x12};
    Bytes one(2);
    Bytes from305E = {0x30, 0x5E};
    Bytes gain(2);
    // Messages take effect in order within one transfer: the exposure written by the third is read
    // back by the fifth. The result 7 counts messages, not bytes or registers.
    EXPECT_EQ(
        Transfer({WriteMessage(0x10, from3000), ReadMessage(0x10, three),
                  WriteMessage(0x10, exposure), WriteMessage(0x10, from3012),
                  ReadMessage(0x10, one), WriteMessage(0x10, from305E), ReadMessage(0x10, gain)}),
        7);
    // The chip version, then the window just written.
    EXPECT_EQ(three, (Bytes{0x26, 0x04, 0x00, 0x06, 0x00, 0x07}));
    EXPECT_EQ(one, (Bytes{0x05, 0x14}));
    // The global gain's power-on value: 1x.
    EXPECT_EQ(gain, (Bytes{0x00, 0x80}));
    // Messages that carry only a register address do not appear as register writes.
    EXPECT_EQ(Bus().Writes(),
              (std::vector<RegisterWrite>{{0x3002, 0x0006}, {0x3004, 0x0007}, {0x3012, 0x0514}}));
}

TEST_F(StandardInterfaceTest, OneSensorAnswersBothConventions) {
    ASSERT_GE(OpenStandard(), 0);
    // A 7-bit address, then plain writes and reads carry the wire's bytes.
    EXPECT_EQ(ioctl(fd_, I2C_SLAVE, 0x10UL), 0);
    const Bytes frameLength = {0x30, 0x0A, 0x05, 0x1C};
    EXPECT_EQ(write(fd_, frameLength.data(), 4), 4);
    const Bytes from300A = {0x30, 0x0A};
    EXPECT_EQ(write(fd_, from300A.data(), 2), 2);
    // Four bytes asked for from 0x300A also cover the register after it, which was not written and
    // reads as zero.
    Bytes value(4);
    EXPECT_EQ(read(fd_, value.data(), 4), 4);
    EXPECT_EQ(value, (Bytes{0x05, 0x1C, 0x00, 0x00}));
    EXPECT_EQ(Bus().FrameLengthLines(), 0x051C);

    // Forced, as i2cset -f and i2cget -f select it: the same.
    EXPECT_EQ(ioctl(fd_, I2C_SLAVE_FORCE, 0x10UL), 0);
    const Bytes exposure = {0x30, 0x12, 0x01, 0x02};
    EXPECT_EQ(write(fd_, exposure.data(), 4), 4);
    EXPECT_EQ(Bus().IntegrationLines(), 0x0102);

    // The platform's 8-bit 0x20 on the same descriptor: frames low byte first.
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x20UL), 0);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetRegisterWidth, 1UL), 0);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetValueWidth, 1UL), 0);
    const Bytes frame = {0x12, 0x30, 0x14, 0x05};
    EXPECT_EQ(write(fd_, frame.data(), 4), 4);
    Bytes from3012 = {0x30, 0x12};
    Bytes readBack(2);
    // A combined transfer names its device in each message and keeps the wire's byte order, even
    // while the descriptor is set to the platform's convention. What was written as 0x14 0x05
    // therefore comes back as 0x05 0x14.
    EXPECT_EQ(Transfer({WriteMessage(0x10, from3012), ReadMessage(0x10, readBack)}), 2);
    EXPECT_EQ(readBack, (Bytes{0x05, 0x14}));

    // 0x20 as a 7-bit address is another device.
    EXPECT_EQ(ioctl(fd_, I2C_SLAVE, 0x20UL), 0);
    EXPECT_EQ(write(fd_, exposure.data(), 4), -1);
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(StandardInterfaceTest, BadTransfersGetTheKernelsAnswer) {
    ASSERT_GE(OpenStandard(), 0);
    Bytes two = {0x30, 0x12};
    Bytes write3012 = {0x30, 0x12, 0x00, 0x01};
    Bytes empty;
    // One message more than the kernel's limit. All of them can share one buffer, because write
    // messages only read from it.
    std::vector<i2c_msg> tooMany(I2C_RDWR_IOCTL_MAX_MSGS + 1, WriteMessage(0x10, two));
    struct Case {
        const char *name;
        std::vector<i2c_msg> messages;
        int error;
    };
    // Each case expects the whole call to fail with its own errno. The length 8193 is one more
    // than the longest message allowed; its buffer really holds two bytes, so the length has to be
    // refused before the buffer is read.
    const std::vector<Case> cases = {
        {"no messages", {}, EINVAL},
        {"more than the limit", tooMany, EINVAL},
        {"null buffer", {{0x10, 0, 2, nullptr}}, EFAULT},
        {"too long", {{0x10, 0, 8193, two.data()}}, EINVAL},
        {"length sent by the device",
         {{0x10, I2C_M_RD | I2C_M_RECV_LEN, 2, two.data()}},
         EOPNOTSUPP},
        {"zero length to another address", {WriteMessage(0x11, empty)}, ENXIO},
        {"8-bit address", {WriteMessage(0x20, write3012)}, ENXIO},
        {"10-bit address", {{0x10, I2C_M_TEN, 4, write3012.data()}}, ENXIO},
    };
    for (const Case &c : cases) {
        // The ioctl structure needs a non-const pointer while the cases are const, hence the copy.
        // Its buffers are still the ones declared above.
        std::vector<i2c_msg> messages = c.messages;
        i2c_rdwr_ioctl_data data{messages.empty() ? nullptr : messages.data(),
                                 static_cast<std::uint32_t>(messages.size())};
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(ioctl(fd_, I2C_RDWR, &data), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    // The limit itself is allowed.
    std::vector<i2c_msg> limit(I2C_RDWR_IOCTL_MAX_MSGS, WriteMessage(0x10, two));
    // Each message only sets the register address, so even a transfer of full length leaves no
    // register written.
    EXPECT_EQ(Transfer(limit), I2C_RDWR_IOCTL_MAX_MSGS);
    EXPECT_EQ(Bus().Writes().size(), 0u);
    // A zero-length message is the address alone, which the sensor acknowledges.
    EXPECT_EQ(Transfer({WriteMessage(0x10, empty)}), 1);
    EXPECT_EQ(Transfer({WriteMessage(0x10, two), ReadMessage(0x10, empty)}), 2);

    EXPECT_EQ(ioctl(fd_, I2C_RDWR, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(ioctl(fd_, I2C_FUNCS, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(ioctl(fd_, I2C_SLAVE, 0x80UL), -1);
    EXPECT_EQ(errno, EINVAL);

    // A message nobody acknowledges ends the transfer; the ones before it
    // were on the wire.
    Bytes other = {0x30, 0x12, 0x00, 0x02};
    // The first message sets the integration time to 1, the second finds no device, and the third,
    // which would set it to 2, is not sent. The register is left at 0x0001, though the call as a
    // whole returns -1.
    EXPECT_EQ(Transfer({WriteMessage(0x10, write3012), WriteMessage(0x11, other),
                        WriteMessage(0x10, other)}),
              -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(Bus().IntegrationLines(), 0x0001);

    // Plain reads and writes.
    Bytes buffer(2);
    // Reading the pointer through a volatile variable keeps the compiler from knowing that it is
    // null, so the calls below are made as written.
    void *volatile none = nullptr;
    // The selection of 0x80 above was refused and the transfers carried their own addresses, so
    // this descriptor still has no device for plain reads and writes.
    EXPECT_EQ(read(fd_, buffer.data(), 2), -1);  // no device selected yet
    EXPECT_EQ(errno, ENXIO);
    ASSERT_EQ(ioctl(fd_, I2C_SLAVE, 0x10UL), 0);
    EXPECT_EQ(read(fd_, none, 2), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(write(fd_, none, 2), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(read(fd_, buffer.data(), 0), 0);
    EXPECT_EQ(write(fd_, buffer.data(), 0), 0);
    // An absent sensor answers neither combined transfers nor plain reads, even on a descriptor
    // that had already selected it.
    Bus().SetSensorMissing(true);
    EXPECT_EQ(Transfer({WriteMessage(0x10, write3012)}), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(read(fd_, buffer.data(), 2), -1);
    EXPECT_EQ(errno, ENXIO);
}

// A write to the version register is accepted but changes nothing. The gain, by contrast, takes
// 0x0200 and goes back to its power-on 0x0080 when bit 0 of 0x301A is written, so a reset restores
// defaults and does not simply zero the registers.
TEST_F(SimBusTest, TheChipVersionIsReadOnlyAndSoftResetRestoresPowerOnValues) {
    EXPECT_EQ(Bus().Register(0x3000), 0x2604);
    EXPECT_EQ(Bus().DigitalGain(), 0x0080);
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3000, 0x1234);
    sensor_write_register(0x305E, 0x0200);
    EXPECT_EQ(Bus().Register(0x3000), 0x2604);
    EXPECT_EQ(Bus().DigitalGain(), 0x0200);
    sensor_write_register(0x301A, 0x0001);
    EXPECT_EQ(Bus().DigitalGain(), 0x0080);
    EXPECT_EQ(Bus().Register(0x3000), 0x2604);
}

// --- The state file ------------------------------------------------------------

class StateFileTest : public SimBusTest {
  protected:
    // The process number in the name keeps test processes running side by side apart. A file left
    // over from an earlier process of the same number is removed, since a test may rely on the
    // file being absent.
    void SetUp() override {
        SimBusTest::SetUp();
        path_ = testing::TempDir() + "sim_bus_state_" + std::to_string(getpid());
        std::remove(path_.c_str());
    }
    // The bus lets go of the file before it is deleted, so that a later register write cannot
    // create it again.
    void TearDown() override {
        Bus().UseStateFile("");
        std::remove(path_.c_str());
        SimBusTest::TearDown();
    }
    // Returns the whole file as it is on disk. A file that cannot be opened gives an empty string,
    // the same as an empty file.
    std::string Contents() const {
        std::ifstream file(path_);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Replaces the file's whole content. The stream is a temporary that is closed at the end of
    // the statement, so the text is on disk before the bus reads it.
    void Put(const std::string &text) const { std::ofstream(path_) << text; }
    std::string path_;
};

// The file lists the registers written since power-on or the last reset, in order of address and
// not of writing: 0x300A is written after 0x3012 but listed before it.
TEST_F(StateFileTest, TheSensorIsSavedAfterEveryWriteAndLoadedBack) {
    // A missing file is a powered-on sensor.
    ASSERT_TRUE(Bus().UseStateFile(path_));
    EXPECT_EQ(Bus().StateFile(), path_);
    EXPECT_EQ(Bus().Register(0x3000), 0x2604);
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3012, 0x0514);
    EXPECT_EQ(Contents(), "0x3012 0x0514\n");
    sensor_write_register(0x300A, 0x051C);
    sensor_write_register(0x305E, 0x0080);  // written, though at its power-on value
    EXPECT_EQ(Contents(), "0x300A 0x051C\n0x3012 0x0514\n0x305E 0x0080\n");
    const std::string temporary = path_.substr(0, path_.rfind('/') + 1) + ".ar0330-state." +
                                  std::to_string(getpid()) + ".0.tmp";
    // A save goes through a temporary file in the same folder, which must not be left behind.
    // access() returning nonzero means that it is not there.
    EXPECT_NE(access(temporary.c_str(), F_OK), 0);
    // A soft reset leaves only the reset register written.
    sensor_write_register(0x301A, 0x0059);
    EXPECT_EQ(Contents(), "0x301A 0x0058\n");

    // Register lines as a capture has them read: either case, "0x" or not,
    // any number of digits, blanks, blank lines and comments; the file is
    // written back in its own form.
    Put("# a capture\n0x3012 0xabc\r\n\n  305e\t0x00100  # gain\n");
    // Naming the same path again reads the file anew. The sensor starts from its power-on values
    // with the file's registers on top, so 0x301A, which this file does not list, is back to 0.
    ASSERT_TRUE(Bus().UseStateFile(path_));
    EXPECT_EQ(Bus().IntegrationLines(), 0x0ABC);
    EXPECT_EQ(Bus().DigitalGain(), 0x0100);
    EXPECT_EQ(Bus().Register(0x301A), 0);
    EXPECT_EQ(Bus().Register(0x3000), 0x2604);
    // The next save rewrites the whole file from the registers alone: comments and blank lines are
    // gone, and 0xabc has become 0x0ABC.
    sensor_write_register(0x3060, 0x0004);
    EXPECT_EQ(Contents(), "0x3012 0x0ABC\n0x305E 0x0100\n0x3060 0x0004\n");

    // Once stopped, nothing more is saved.
    ASSERT_TRUE(Bus().UseStateFile(""));
    sensor_write_register(0x3060, 0x0005);
    EXPECT_EQ(Contents(), "0x3012 0x0ABC\n0x305E 0x0100\n0x3060 0x0004\n");
}

TEST_F(StateFileTest, AFileThatDoesNotReadIsRefusedNamingItsLine) {
    const struct {
        // A std::string because some cases contain NUL bytes, which is also why those give their
        // length: 14 bytes of first line, 5 up to and including the NUL and 10 after it make 29.
        // That literal is split after \0 because the digit 6 following directly would be read as
        // part of the octal escape.
        std::string text;
        // The expected text directly after the path. It is compared as a prefix, so a case may
        // leave out the rest of the message.
        const char *where;
    } cases[] = {
        {"0x3012\n", ":1: unreadable line (expected \"0xADDR 0xVALUE\")"},
        {"0x3012 0x0001\n0x3060 0x10000\n", ":2: value 0x10000 out of range (0 to 0xFFFF)"},
        {"0x13012 0x0001\n", ":1: address 0x13012 out of range (0 to 0xFFFF)"},
        {"0x3012 0x0001 0x0002\n", ":1: unreadable line"},
        {"0x3012 x0001\n", ":1: unreadable line"},
        {"0x 0x0001\n", ":1: unreadable line"},
        {"0x3012 0x0001\n0x3012 0x0002\n", ":2: register 0x3012 given twice (first on line 1)"},
        {"0x3012 0x0001\n0x3000 0x2604\n", ":2: a read-only register"},
        {"0x301A 0x10D9\n", ":1: the reset bit"},
        {std::string("0x3012 0x0001\n0x30\0"
                     "60 0x0001\n",
                     29),
         ":2: unreadable line"},
        {std::string("0x3012 0x0001 # \0\n", 18), ":1: unreadable line"},
        {std::string(4096, '\0'), ":1: unreadable line"},
        {std::string(4097, '\0'), ":1: line longer than 4096 bytes"},
        // A blank line is a line too: one byte past the longest is refused.
        {"0x3012 0x0001\n" + std::string(4097, ' ') + "\n", ":2: line longer than 4096 bytes"},
    };
    for (const auto &c : cases) {
        Put(c.text);
        std::string error;
        EXPECT_FALSE(Bus().UseStateFile(path_, &error)) << c.text;
        EXPECT_EQ(error.rfind(path_ + c.where, 0), 0u) << error;
        EXPECT_EQ(Bus().StateFile(), "");
        EXPECT_EQ(Bus().Register(0x3012), 0) << c.text;
    }
}

// A save that opened one of these names and followed the link would overwrite the other file. The
// links are in place before the first save, which still has to succeed and leave both the links
// and their target alone.
TEST_F(StateFileTest, ASaveNeverFollowsALinkAtATemporaryName) {
    // Links at an old fixed name and at the first names this process would
    // choose, all to one file that must stay as it is.
    const std::string victim = path_ + ".victim";
    std::ofstream(victim) << "precious\n";
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    std::vector<std::string> planted = {path_ + ".tmp"};
    for (int i = 0; i < 4; ++i) {
        planted.push_back(folder + ".ar0330-state." + std::to_string(getpid()) + "." +
                          std::to_string(i) + ".tmp");
    }
    for (const std::string &link : planted) {
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0) << link;
    }
    ASSERT_TRUE(Bus().UseStateFile(path_));
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3012, 0x0514);
    EXPECT_EQ(Contents(), "0x3012 0x0514\n");
    std::ifstream kept(victim);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "precious");
    for (const std::string &link : planted) {
        struct stat status {};
        // lstat looks at the link itself, so this also fails if a save has removed the link or put
        // a regular file in its place.
        EXPECT_EQ(lstat(link.c_str(), &status), 0) << link;
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
        std::remove(link.c_str());
    }
    std::remove(victim.c_str());
}

// The save has to land in the file the link points to. Renaming a new file over the link's own
// name would turn the link into a regular file and leave the target out of date.
TEST_F(StateFileTest, ASymlinkedStateKeepsItsLinkAndTheTargetsMode) {
    const std::string target = path_ + ".target";
    const std::string link = path_ + ".link";
    // A relative link, to a file that is not there yet.
    const std::string name = target.substr(target.rfind('/') + 1);
    ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Bus().UseStateFile(link));
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3012, 0x0514);
    // The mode is changed between two saves, so the second has to carry 0600 over to the content
    // it writes.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    sensor_write_register(0x3060, 0x0012);
    struct stat status {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permission bits along with setuid, setgid
    // and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    std::ifstream file(target);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "0x3012 0x0514\n0x3060 0x0012\n");
    std::remove(link.c_str());
    std::remove(target.c_str());
}

// Once the state file cannot be written, each register write fails with EIO, but the message is
// printed only for the first failure in a row. A successful save starts a new row.
TEST_F(StateFileTest, ASaveThatFailsFailsTheTransferWithOneLine) {
    const std::string missing = path_ + ".folder/sensor.state";
    // The folder does not exist. That is no error yet, because a missing file counts as a
    // powered-on sensor; it shows only when something has to be saved.
    ASSERT_TRUE(Bus().UseStateFile(missing));
    ASSERT_GE(OpenDevice(), 0);
    ASSERT_EQ(ioctl(fd_, I2C_SLAVE, 0x10UL), 0);
    const std::uint8_t exposure[] = {0x30, 0x12, 0x05, 0x14};
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(write(fd_, exposure, 4), -1);
    EXPECT_EQ(errno, EIO);
    // A program that goes on hears of it once.
    EXPECT_EQ(write(fd_, exposure, 4), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ar0330 simulated bus: cannot save " + missing + ": No such file or directory\n");
    // A transfer that only reads saves nothing and succeeds; nor does it
    // mend the save, and neither does opening the bus again: the next write
    // that cannot be saved is not said again.
    const std::uint8_t from3000[] = {0x30, 0x00};
    std::uint8_t version[2] = {};
    // The kernel's structure has a non-const buffer pointer for both directions. The cast is sound
    // because a write message only reads its buffer.
    i2c_msg messages[] = {{0x10, 0, 2, const_cast<std::uint8_t *>(from3000)},
                          {0x10, I2C_M_RD, 2, version}};
    i2c_rdwr_ioctl_data transfer{messages, 2};
    EXPECT_EQ(ioctl(fd_, I2C_RDWR, &transfer), 2);
    EXPECT_EQ(version[0], 0x26);
    close(fd_);
    ASSERT_GE(OpenDevice(), 0);
    // The selected device belongs to the descriptor, so it has to be chosen again after reopening.
    ASSERT_EQ(ioctl(fd_, I2C_SLAVE, 0x10UL), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write(fd_, exposure, 4), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A save that goes through ends it: the next failure is said again.
    const std::string folder = path_ + ".folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(write(fd_, exposure, 4), 4);
    // The file has to go first, since rmdir removes only an empty folder. Its success also shows
    // that the save left no temporary file there.
    ASSERT_EQ(std::remove(missing.c_str()), 0);
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(write(fd_, exposure, 4), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ar0330 simulated bus: cannot save " + missing + ": No such file or directory\n");
}

TEST_F(StateFileTest, AFileThatDoesNotReadRefusesTheOpen) {
    Put("0x3012 0x0001\n0x3012 0x0002\n");
    // In use from before, then spoilt by something else.
    std::remove(path_.c_str());
    // Taken into use while the file is missing, which succeeds. The bad content comes only
    // afterwards, so it is the open that has to read the file again and find it.
    ASSERT_TRUE(Bus().UseStateFile(path_));
    Put("0x3012 0x0001\n0x3012 0x0002\n");
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(open("/dev/i2c-0", O_RDWR), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "ar0330 simulated bus: " + path_ + ":2: register 0x3012 given twice (first on line 1)\n");
    // The failed open must not leave a descriptor behind that the bus still counts as its own.
    EXPECT_EQ(Bus().OpenDescriptors(), 0u);
}

}  // namespace
}  // namespace ar0330::test

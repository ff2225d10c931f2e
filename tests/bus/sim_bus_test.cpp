// The simulated bus itself: what it takes over, what it passes through, and
// how its bus driver and sensor answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::RegisterWrite;

// Owns the bus descriptor that a test opens, so that a failed ASSERT, which leaves the test body
// early, still gets it closed. The close comes before the base class's teardown.
class SimBusTest : public BusTest {
  protected:
    void TearDown() override {
        if (fd_ >= 0) {
            close(fd_);
        }
        BusTest::TearDown();
    }
    int OpenDevice() {
        fd_ = open("/dev/i2c-0", O_RDWR);
        return fd_;
    }
    // -1 means there is nothing for TearDown to close. A test that closes the descriptor itself
    // puts -1 back, or TearDown would close whatever has taken over the number.
    int fd_ = -1;
};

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
    const int number = fd_;
    EXPECT_EQ(close(fd_), 0);
    fd_ = -1;
    const int reused = open("/dev/null", O_WRONLY);
    // POSIX hands out the lowest free descriptor, so the number just closed comes straight back.
    ASSERT_EQ(reused, number);
    EXPECT_EQ(write(reused, "abcd", 4), 4);
    close(reused);
    // The two entries are the bus's own open and close; the write to the reused number adds none.
    EXPECT_EQ(Bus().LogSize(), 2u);
}

TEST_F(SimBusTest, FramesFollowTheWidthsAndTheSelectedDevice) {
    ASSERT_GE(OpenDevice(), 0);
    const std::uint8_t frame[] = {0x12, 0x30, 0x14, 0x05};
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x20UL), 0);
    // Both widths start at one byte.
    EXPECT_EQ(write(fd_, frame, 4), -1);
    EXPECT_EQ(errno, EINVAL);
    // At one byte each, 0x12 is the register and 0x30 the value. The four-byte frame above did not
    // fit these widths.
    EXPECT_EQ(write(fd_, frame, 2), 2);
    EXPECT_EQ(Bus().Register(0x0012), 0x0030);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetRegisterWidth, 1UL), 0);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetValueWidth, 1UL), 0);
    // Argument 1 makes each field two bytes, low byte first: 0x12 0x30 is register 0x3012, and
    // 0x14 0x05 is value 0x0514.
    EXPECT_EQ(write(fd_, frame, 4), 4);
    EXPECT_EQ(Bus().Register(0x3012), 0x0514);
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetValueWidth, 2UL), -1);
    EXPECT_EQ(errno, EINVAL);
    // Nobody answers at another address.
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x21UL), 0);
    // Selecting an absent device succeeds; the failure only shows at the write.
    EXPECT_EQ(write(fd_, frame, 4), -1);
    EXPECT_EQ(errno, ENXIO);
    // 0x80 is one past 0x7F, the largest seven-bit address.
    EXPECT_EQ(ioctl(fd_, sim::kCmdSetDevice, 0x80UL), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x0012, 0x0030}, {0x3012, 0x0514}}));
}

TEST_F(SimBusTest, SoftResetClearsTheRegisterFileAndStreamingFollowsBit2) {
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x300A, 0x051C);
    // 0x0059 has bit 0 set, which triggers the reset and reads back cleared, leaving 0x0058. Bit 2
    // is clear in that value, so the sensor does not stream.
    sensor_write_register(0x301A, 0x0059);
    EXPECT_EQ(Bus().Register(0x300A), 0);
    EXPECT_EQ(Bus().Register(0x301A), 0x0058);
    EXPECT_FALSE(Bus().Streaming());
    sensor_write_register(0x301A, 0x0004);
    EXPECT_TRUE(Bus().Streaming());
    // The second write has bit 0 clear, so it counts as a write but not as a reset.
    EXPECT_EQ(Bus().SoftResets(), 1u);
    EXPECT_EQ(Bus().WriteCount(0x301A), 2u);
}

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

    const timespec invalid{0, 1000000000};
    EXPECT_EQ(nanosleep(&invalid, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // The refused request is recorded too, but adds nothing to the total: 2 s and 20 ms make
    // 2020000000 ns.
    EXPECT_EQ(Bus().Pauses(), (std::vector<sim::Pause>{{2, 0}, {0, 20000000}, {0, 1000000000}}));
    EXPECT_EQ(Bus().PausedNanoseconds(), 2020000000);
}

TEST_F(SimBusTest, FaultsCountFromWhenTheyAreArmedAndCanLast) {
    ASSERT_EQ(sensor_i2c_init(), 0);
    sim::Fault fault;
    fault.op = Op::kWrite;
    fault.skip = 1;
    fault.count = sim::Fault::kForever;
    fault.result = -1;
    fault.error = EREMOTEIO;
    Bus().Inject(fault);
    // The skip lets i = 0 through; i = 1, 2 and 3 fail, each printing one line.
    EXPECT_EQ(Printed([] {
                  for (int i = 0; i < 4; ++i) {
                      sensor_write_register(0x3000 + i, i);
                  }
              }),
              Lines("I2C_WRITE error!", 3));
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x3000, 0}}));
    EXPECT_EQ(Bus().Log().back().error, EREMOTEIO);
    EXPECT_TRUE(Bus().Log().back().injected);

    Bus().ClearFaults();
    EXPECT_EQ(sensor_write_register(0x3004, 4), 0);
}

TEST_F(SimBusTest, TheObserverSeesEveryOperationInOrder) {
    std::vector<Op> seen;
    Bus().SetObserver([&seen](const sim::Operation &op) { seen.push_back(op.op); });
    ASSERT_EQ(sensor_i2c_init(), 0);
    sensor_write_register(0x3012, 1);
    EXPECT_EQ(sensor_i2c_exit(), 0);
    // The observer refers to a local vector, so it is removed before that vector goes out of
    // scope.
    Bus().SetObserver(nullptr);
    // The open and the three ioctls come from sensor_i2c_init.
    EXPECT_EQ(seen, (std::vector<Op>{Op::kOpen, Op::kIoctl, Op::kIoctl, Op::kIoctl, Op::kWrite,
                                     Op::kClose}));
}

}  // namespace
}  // namespace ar0330::test

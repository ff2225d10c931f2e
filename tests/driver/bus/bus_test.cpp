// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::Operation;
using sim::RegisterWrite;

// The descriptor and the result are left out of the match, so a test that cares about either
// checks it on the operation itself.
bool IsIoctl(const Operation &op, unsigned long request, unsigned long argument) {
    return op.op == Op::kIoctl && op.request == request && op.argument == argument;
}

// --- Opening and closing -------------------------------------------------------

TEST_F(BusTest, InitOpensForReadingAndWritingAndSelectsTheSensor) {
    EXPECT_EQ(sensor_i2c_init(), 0);
    const std::vector<Operation> log = Bus().Log();
    // An assertion and not an expectation, because the entries are indexed below and a shorter log
    // would be read past its end.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].op, Op::kOpen);
    EXPECT_EQ(log[0].path, "/dev/i2c-0");
    EXPECT_EQ(log[0].flags, O_RDWR);
    EXPECT_GE(log[0].result, 0);
    EXPECT_EQ(g_i2c_fd, log[0].result);
    EXPECT_TRUE(IsIoctl(log[1], sim::kCmdSetDevice, 0x20));
    EXPECT_EQ(log[1].fd, g_i2c_fd);
}

// A second init on an open bus reports success without touching the device: the descriptor stays
// the same, and the counts of opens and selects stay at one.
TEST_F(BusTest, InitTwiceOpensAndSelectsOnce) {
    EXPECT_EQ(sensor_i2c_init(), 0);
    const std::int32_t fd = g_i2c_fd;
    EXPECT_EQ(sensor_i2c_init(), 0);
    EXPECT_EQ(g_i2c_fd, fd);
    EXPECT_EQ(Bus().Count(Op::kOpen), 1u);
    EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetDevice), 1u);
}

TEST_F(BusTest, ExitClosesAnOpenBusOnce) {
    // With nothing open, exit returns -1. The same answer comes after a successful exit, because
    // closing puts the descriptor back to -1.
    EXPECT_EQ(sensor_i2c_exit(), -1);
    EXPECT_EQ(sensor_i2c_init(), 0);
    const std::int32_t fd = g_i2c_fd;
    EXPECT_EQ(sensor_i2c_exit(), 0);
    EXPECT_EQ(g_i2c_fd, -1);
    EXPECT_EQ(sensor_i2c_exit(), -1);
    const std::vector<Operation> log = Bus().Log();
    // The three entries are the open, the select and the close, so neither of the refused exits
    // reached the bus.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].op, Op::kClose);
    EXPECT_EQ(log[2].fd, fd);
    EXPECT_EQ(Bus().OpenDescriptors(), 0u);
}

TEST_F(BusTest, ExitThroughTheStopEntryKeepsTheSensorStarted) {
    // Set by hand, since no start sequence runs here. The flag has to outlast both a refused and a
    // successful exit, so closing the bus does not by itself mark the sensor as stopped.
    bSensorInit = 1;
    EXPECT_EQ(sensor_exit(), -1);
    EXPECT_EQ(sensor_i2c_init(), 0);
    EXPECT_EQ(sensor_exit(), 0);
    EXPECT_EQ(Bus().Count(Op::kClose), 1u);
    EXPECT_EQ(bSensorInit, 1u);
}

TEST_F(BusTest, FailedOpenLeavesTheBusClosedAndIsTriedAgain) {
    Bus().SetDeviceMissing(true);
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = sensor_i2c_init(); }), "Open /dev/i2c-0 error!\n");
    EXPECT_EQ(result, -1);
    // Any negative descriptor counts as closed here. What matters is that the next init sees it as
    // such and opens again.
    EXPECT_LT(g_i2c_fd, 0);
    EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetDevice), 0u);
    EXPECT_EQ(sensor_i2c_exit(), -1);

    // Any reason the open fails is the same to the driver.
    Bus().SetDeviceMissing(false);
    // Index 0 means the next open from here on, although one failed open has already been logged.
    Bus().Fail(Op::kOpen, 0, -1, EACCES);
    EXPECT_EQ(Printed([&] { result = sensor_i2c_init(); }), "Open /dev/i2c-0 error!\n");
    EXPECT_EQ(result, -1);

    EXPECT_EQ(sensor_i2c_init(), 0);
    EXPECT_GE(g_i2c_fd, 0);
    // Failed opens are counted too: the missing device, the refused access and the one that
    // succeeds. Just the last of them goes on to select the sensor.
    EXPECT_EQ(Bus().Count(Op::kOpen), 3u);
    EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetDevice), 1u);
}

// The parameter is the result that the select command is made to return.
class DeviceSelectFailureTest : public BusTest, public testing::WithParamInterface<long> {};

// A descriptor that addresses no device is given up, so the next init opens
// and selects again.
TEST_P(DeviceSelectFailureTest, ClosesTheDescriptorAndReturnsTheResult) {
    Bus().FailIoctl(sim::kCmdSetDevice, 0, GetParam());
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = sensor_i2c_init(); }), "CMD_SET_DEV error!\n");
    // Init passes on the command's own result, so -22 comes back as -22 and is not flattened to
    // -1.
    EXPECT_EQ(result, GetParam());
    EXPECT_EQ(g_i2c_fd, -1);
    EXPECT_EQ(Bus().OpenDescriptors(), 0u);
    const std::vector<Operation> log = Bus().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].op, Op::kClose);
    // The descriptor closed is the one that the open returned, so none is left behind when init
    // fails.
    EXPECT_EQ(log[2].fd, log[0].result);
    EXPECT_EQ(sensor_i2c_exit(), -1);

    EXPECT_EQ(sensor_i2c_init(), 0);
    EXPECT_EQ(Bus().Count(Op::kOpen), 2u);
    EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetDevice), 2u);
    // A register write that arrives shows that the second init left a usable descriptor, not just
    // a good return value.
    EXPECT_EQ(sensor_write_register(0x3012, 0x0100), 0);
    EXPECT_EQ(Bus().Register(0x3012), 0x0100);
}

// Two different values are needed: with -1 alone, a driver that returned a fixed -1 would pass as
// well.
INSTANTIATE_TEST_SUITE_P(Results, DeviceSelectFailureTest, testing::Values(-1L, -22L));

// --- Register writes -------------------------------------------------------------

struct FrameCase {
    // Address and value are full signed 32-bit numbers, as the driver takes them, so that cases
    // can set bits above 15 or be negative.
    std::int32_t address;
    std::int32_t value;
    std::vector<std::uint8_t> bytes;
};
std::ostream &operator<<(std::ostream &out, const FrameCase &c) {
    return out << std::hex << c.address << "=" << c.value;
}

class FrameTest : public BusTest, public testing::WithParamInterface<FrameCase> {};

// Address then value, each low byte first; bits above 15 are not sent.
TEST_P(FrameTest, SendsTheLow16BitsOfEachLowByteFirst) {
    // The start position lies after the open and the select, so the log read from it holds the
    // write's operations alone: two width commands, then the frame at index 2.
    const std::size_t start = OpenBus();
    EXPECT_EQ(
        Printed([] { EXPECT_EQ(sensor_write_register(GetParam().address, GetParam().value), 0); }),
        "");
    const std::vector<Operation> log = LogFrom(start);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].op, Op::kWrite);
    EXPECT_EQ(log[2].bytes, GetParam().bytes);
    EXPECT_EQ(log[2].result, 4);
}

// The third case traces the cut: 0x1301A keeps 0x301A and goes out as 1A 30, and 0x210DC keeps
// 0x10DC and goes out as DC 10. In the last case -2 keeps 0xFFFE, sent as FE FF.
INSTANTIATE_TEST_SUITE_P(Frames, FrameTest,
                         testing::Values(FrameCase{0x301A, 0x10DC, {0x1A, 0x30, 0xDC, 0x10}},
                                         FrameCase{0x0000, 0xFFFF, {0x00, 0x00, 0xFF, 0xFF}},
                                         FrameCase{0x1301A, 0x210DC, {0x1A, 0x30, 0xDC, 0x10}},
                                         FrameCase{-1, -2, {0xFF, 0xFF, 0xFE, 0xFF}}));

TEST_F(BusTest, EveryWriteSetsBothWidthsFirst) {
    const std::size_t start = OpenBus();
    EXPECT_EQ(sensor_write_register(0x3012, 0x0514), 0);
    EXPECT_EQ(sensor_write_register(0x300A, 0x051C), 0);
    const std::vector<Operation> log = LogFrom(start);
    ASSERT_EQ(log.size(), 6u);
    // A write takes three log entries, so the second one starts at index 3. It must set both
    // widths again, although the first has just done so.
    for (std::size_t i = 0; i < log.size(); i += 3) {
        EXPECT_TRUE(IsIoctl(log[i], sim::kCmdSetRegisterWidth, 1));
        EXPECT_TRUE(IsIoctl(log[i + 1], sim::kCmdSetValueWidth, 1));
        EXPECT_EQ(log[i + 2].op, Op::kWrite);
        for (std::size_t j = i; j < i + 3; ++j) {
            EXPECT_EQ(log[j].fd, g_i2c_fd);
        }
    }
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x3012, 0x0514}, {0x300A, 0x051C}}));
}

struct WriteFailure {
    const char *name;
    unsigned long request;  // 0: the frame write
    long result;
    const char *message;  // empty: the write succeeds
};
std::ostream &operator<<(std::ostream &out, const WriteFailure &c) {
    return out << c.name;
}

class WriteFailureTest : public BusTest, public testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFailureTest, PrintsOnceAndReturns) {
    const WriteFailure &c = GetParam();
    // The bus is opened before the fault is set, so the fault meets the register write and not the
    // init.
    const std::size_t start = OpenBus();
    if (c.request != 0) {
        Bus().FailIoctl(c.request, 0, c.result);
    } else {
        Bus().Fail(Op::kWrite, 0, c.result);
    }
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = sensor_write_register(0x3012, 0x0514); }), c.message);
    // The expected message also tells the outcome: an empty one stands for a write that succeeds.
    const bool fails = *c.message != '\0';
    EXPECT_EQ(result, fails ? -1 : 0);
    // A register that was never written reads as 0 on the simulated bus.
    EXPECT_EQ(Bus().Register(0x3012), fails ? 0 : 0x0514);

    // A failure stops at the operation that failed.
    const std::vector<Operation> log = LogFrom(start);
    // The failing operation is itself logged, so a fault in the value-width command leaves two
    // entries and no frame.
    const std::size_t reached = c.request == sim::kCmdSetRegisterWidth ? 1
                                : c.request == sim::kCmdSetValueWidth  ? 2
                                                                       : 3;
    EXPECT_EQ(log.size(), fails ? reached : 3u);

    // Nothing is kept: the next write goes through.
    EXPECT_EQ(Printed([] { EXPECT_EQ(sensor_write_register(0x300A, 0x051C), 0); }), "");
    EXPECT_EQ(Bus().Register(0x300A), 0x051C);
}

// The three steps judge their results differently. The register width is refused when negative,
// but a result of 1 passes; the value width is refused for 1 as well; and the frame write fails on
// a short count such as 0, 2 or 3, since the frame has four bytes.
INSTANTIATE_TEST_SUITE_P(
    Failures, WriteFailureTest,
    testing::Values(
        WriteFailure{"RegWidthNegative", sim::kCmdSetRegisterWidth, -1,
                     "CMD_SET_REG_WIDTH error!\n"},
        WriteFailure{"RegWidthPositive", sim::kCmdSetRegisterWidth, 1, ""},
        WriteFailure{"DataWidthNegative", sim::kCmdSetValueWidth, -1, "nolu_i2c write faild!\n"},
        WriteFailure{"DataWidthPositive", sim::kCmdSetValueWidth, 1, "nolu_i2c write faild!\n"},
        WriteFailure{"WriteNegative", 0, -1, "I2C_WRITE error!\n"},
        WriteFailure{"WriteNothing", 0, 0, "I2C_WRITE error!\n"},
        WriteFailure{"WriteHalf", 0, 2, "I2C_WRITE error!\n"},
        WriteFailure{"WriteThreeBytes", 0, 3, "I2C_WRITE error!\n"}),
    [](const testing::TestParamInfo<WriteFailure> &param) { return param.param.name; });

TEST_F(BusTest, WriteWithTheBusClosedFailsAtTheFirstCommand) {
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = sensor_write_register(0x3012, 0x0514); }),
              "CMD_SET_REG_WIDTH error!\n");
    EXPECT_EQ(result, -1);
    // The message is printed, yet the log stays empty: with no open descriptor nothing reaches the
    // simulated device.
    EXPECT_EQ(Bus().LogSize(), 0u);
}

// No device answering at the address the descriptor selected.
TEST_F(BusTest, WriteToAMissingSensorFails) {
    OpenBus();
    // Taken away after the open, so the select has already succeeded. Both width commands still
    // pass, and the absence first shows at the frame write.
    Bus().SetSensorMissing(true);
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = sensor_write_register(0x3012, 0x0514); }),
              "I2C_WRITE error!\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Bus().Log().back().error, ENXIO);
}

TEST_F(BusTest, ReadRegisterTouchesNothing) {
    OpenBus();
    const std::size_t before = Bus().LogSize();
    // The 0 is a fixed answer and not the register's content, since no operation is logged.
    EXPECT_EQ(sensor_read_register(0x3012), 0);
    EXPECT_EQ(Bus().LogSize(), before);
}

// --- Register scripts ----------------------------------------------------------------

TEST_F(BusTest, ScriptWritesAndPausesUpToItsEndWord) {
    OpenBus();
    // A word holds the address in its high half and the value in its low half. A high half of
    // 0xFFFE makes it a pause in milliseconds, here 0x05DC = 1500, and 0xFFFF ends the script, so
    // the last word must not be written.
    const std::uint32_t script[] = {0x301A10DC, 0xFFFE05DC, 0xFFFF0000, 0x30120100};
    EXPECT_EQ(Printed([&] { sensor_prog(script); }), "");
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x301A, 0x10DC}}));
    EXPECT_EQ(PausesNs(), (std::vector<std::uint64_t>{1500000000}));
    EXPECT_EQ(Bus().Log().back().op, Op::kPause);
}

TEST_F(BusTest, ScriptPausesSplitIntoSecondsAndNanoseconds) {
    OpenBus();
    // The pauses are 0, 1, 1000 and 65535 ms. 1000 ms is exactly one second with no nanoseconds
    // left over, and 65535 ms is 65 s and 535000000 ns. The end word is recognised whatever its
    // low half holds.
    const std::uint32_t script[] = {0xFFFE0000, 0xFFFE0001, 0xFFFE03E8, 0xFFFEFFFF, 0xFFFFFFFF};
    sensor_prog(script);
    // A request the driver split wrongly would fail and be no pause.
    EXPECT_EQ(PausesNs(), (std::vector<std::uint64_t>{0, 1000000, 1000000000, 65535000000}));
    EXPECT_TRUE(Bus().Writes().empty());
}

TEST_F(BusTest, ScriptOfOnlyAnEndWordDoesNothing) {
    OpenBus();
    const std::size_t before = Bus().LogSize();
    const std::uint32_t script[] = {0xFFFF1234, 0x301A0001};
    sensor_prog(script);
    EXPECT_EQ(Bus().LogSize(), before);
}

// Every operation of a script fails once, in turn: each failure prints its one
// message, and every other step still happens, once and in order.
TEST_F(BusTest, ScriptRunsToItsEndWhateverFails) {
    const std::uint32_t script[] = {0x30040006, 0xFFFE000A, 0x30080905, 0x30020078,
                                    0xFFFE0001, 0x30060587, 0xFFFF0000};
    const std::vector<RegisterWrite> all = {
        {0x3004, 0x0006}, {0x3008, 0x0905}, {0x3002, 0x0078}, {0x3006, 0x0587}};
    const std::size_t start = OpenBus();
    sensor_prog(script);
    // A run without faults gives the list of operations to fail: four writes of three operations
    // each and two pauses, 14 in all.
    const std::vector<Operation> baseline = LogFrom(start);
    ASSERT_EQ(Bus().Writes(), all);

    for (std::size_t position = 0; position < baseline.size(); ++position) {
        for (long result : {-1L, 1L}) {
            const Operation &target = baseline[position];
            SCOPED_TRACE(testing::Message() << "position " << position << " ("
                                            << sim::OpName(target.op) << "), result " << result);
            // The bus is not opened again after the reset, so positions counted from here match
            // those of the baseline, which also begins after the open.
            Bus().Reset();
            Bus().FailAt(position, result);
            const std::string printed = Printed([&] { sensor_prog(script); });

            std::string message;
            // Losing the write is the default. The value-width and frame branches leave it so,
            // because both -1 and 1 count as failures there.
            bool lost = true;
            if (IsIoctl(target, sim::kCmdSetRegisterWidth, 1)) {
                message = result < 0 ? "CMD_SET_REG_WIDTH error!\n" : "";
                // A result of 1 from the register-width command is accepted, so that run prints
                // nothing and loses no write.
                lost = result < 0;
            } else if (IsIoctl(target, sim::kCmdSetValueWidth, 1)) {
                message = "nolu_i2c write faild!\n";
            } else if (target.op == Op::kWrite) {
                message = "I2C_WRITE error!\n";
            } else {
                lost = false;  // a pause's result is not examined
            }
            EXPECT_EQ(printed, message);

            std::vector<RegisterWrite> expected = all;
            if (lost) {
                // The register whose write failed: the one of the last
                // register-width command up to the failing operation.
                std::size_t commands = 0;
                for (std::size_t i = 0; i <= position; ++i) {
                    commands += IsIoctl(baseline[i], sim::kCmdSetRegisterWidth, 1) ? 1 : 0;
                }
                // For position 8, the value width of the third write, the register-width commands
                // at 0, 4 and 7 give a count of 3, so index 2, register 0x3002, is removed.
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(commands - 1));
            }
            EXPECT_EQ(Bus().Writes(), expected);
            // Both pauses are listed even in the runs where one of them is the operation that
            // fails.
            EXPECT_EQ(PausesNs(), (std::vector<std::uint64_t>{10000000, 1000000}));
            // One register-width command per write, in each run: a failed write is neither tried
            // again nor the cause of a later one being skipped.
            EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetRegisterWidth), all.size());
        }
    }
}

}  // namespace
}  // namespace ar0330::test

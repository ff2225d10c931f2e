// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "sensor/image_modes.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::Operation;
using sim::RegisterWrite;

// Runs the sensor start-up sequences, sensor_init and the pixel-detect switch against a simulated
// bus and compares the register writes, pauses, printed lines and driver state with fixed
// expectations. The bus log is reduced to an ordered list of writes and pauses, and the tests
// split, compare or diff that list. The globals of the driver carry over from one driver call to
// the next, so a test sets the image mode, frame lengths and flags it depends on before it calls.
// Where the order of bus operations matters, the bus is opened first, so that the open and the
// device select stay out of the sequence's steps.
constexpr std::int64_t kNsPerMs = 1000000;

// A sequence as the bus saw it: register writes and pauses, in order.
struct Step {
    bool pause;
    std::uint16_t address;
    std::uint16_t value;       // pauses: 0
    std::int64_t nanoseconds;  // writes: 0
    bool operator==(const Step &o) const {
        return pause == o.pause && address == o.address && value == o.value &&
               nanoseconds == o.nanoseconds;
    }
};

// Opens, closes, width commands and frames of any length other than four bytes are dropped.
// Address and value each travel low byte first, so the bytes 1A 30 04 00 become address 0x301A
// with value 0x0004.
std::vector<Step> Steps(const std::vector<Operation> &log) {
    std::vector<Step> steps;
    for (const Operation &op : log) {
        if (op.op == Op::kPause) {
            EXPECT_TRUE(op.hasStep);
            steps.push_back({true, 0, 0, static_cast<std::int64_t>(op.step.pauseNs)});
        } else if (op.op == Op::kWrite && op.bytes.size() == 4) {
            steps.push_back({false, static_cast<std::uint16_t>(op.bytes[0] | op.bytes[1] << 8),
                             static_cast<std::uint16_t>(op.bytes[2] | op.bytes[3] << 8), 0});
        }
    }
    return steps;
}

std::vector<RegisterWrite> WritesOf(const std::vector<Step> &steps) {
    std::vector<RegisterWrite> writes;
    for (const Step &step : steps) {
        if (!step.pause) {
            writes.push_back({step.address, step.value});
        }
    }
    return writes;
}

// Converts to whole milliseconds by integer division, so 100000000 ns becomes 100 and a remainder
// below one millisecond would be lost.
std::vector<std::int64_t> PausesOf(const std::vector<Step> &steps) {
    std::vector<std::int64_t> pauses;
    for (const Step &step : steps) {
        if (step.pause) {
            pauses.push_back(step.nanoseconds / kNsPerMs);
        }
    }
    return pauses;
}

// The registers at which two step lists of the same shape differ.
std::set<std::uint16_t> Differences(const std::vector<Step> &a, const std::vector<Step> &b) {
    std::set<std::uint16_t> registers;
    // A length mismatch is reported but does not stop the function, which is why the loop runs to
    // the shorter length. A step missing in the middle would then show up as address mismatches
    // from there on.
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        EXPECT_EQ(a[i].pause, b[i].pause) << "step " << i;
        EXPECT_EQ(a[i].address, b[i].address) << "step " << i;
        // The result is a set, so a register written several times with different values appears
        // once. For two pauses of different length the address 0 would be inserted.
        if (!(a[i] == b[i])) {
            registers.insert(a[i].address);
        }
    }
    return registers;
}

// One row of expectations per start-up function, used both for what goes over the bus and for what
// the registers hold at the end. The name also becomes part of the test name, so it has to be
// unique and limited to letters, digits and underscores.
struct Sequence {
    const char *name;
    void (*run)(void);
    const char *message;
    std::size_t writes;
    std::uint16_t lastReset;  // the value of the last write, to 0x301A
    std::vector<std::int64_t> pausesMs;
    // What the sensor holds afterwards.
    std::uint16_t firstColumn, lastColumn, firstRow, lastRow;
    std::uint16_t frameLines, integrationLines;
};
std::ostream &operator<<(std::ostream &out, const Sequence &s) {
    return out << s.name;
}

// Compared element by element with the pauses seen, so the order counts as well as the lengths.
const std::vector<std::int64_t> kLongPauses = {100, 100, 34, 10, 30};
const std::vector<std::int64_t> kShortPauses = {100};

// First and last positions are both inside the window: columns 198 to 2117 are 1920 wide and rows
// 234 to 1313 are 1080 high. The last two rows expect the same 2048 by 1536 window and timing
// although their names and messages differ.
const Sequence kSequences[] = {
    {"2M_1080p", sensor_init_2M_1080p, "Aptina AR0330 sensor 2M-1080p 30fps init success!\n", 46,
     0x0004, kLongPauses, 198, 2117, 234, 1313, 1308, 1300},
    {"3M_1296p_mipi", sensor_init_3M_1296p_mipi,
     "Aptina AR0330 sensor 3M-1296p 30fps init success!\n", 46, 0x0004, kLongPauses, 6, 2309, 120,
     1415, 1308, 1300},
    {"3M_1536p_mipi", sensor_init_3M_1536p_mipi,
     "Aptina AR0330 sensor 3M-1536p 30fps init success!\n", 45, 0x0004, kLongPauses, 134, 2181, 6,
     1541, 1709, 1708},
    {"3M_1296p", sensor_init_3M_1296p, "Aptina AR0330 sensor 3M-1296p 30fps init success!\n", 43,
     0x10DC, kShortPauses, 134, 2181, 6, 1541, 1578, 635},
    {"3M_1536p", sensor_init_3M_1536p, "Aptina AR0330 sensor 3M-1536p 25fps DC init success!\n", 43,
     0x10DC, kShortPauses, 134, 2181, 6, 1541, 1578, 635},
};

class SequenceTest : public BusTest {
  protected:
    // Runs a sequence on the open bus; returns its steps.
    std::vector<Step> RunOnOpenBus(void (*run)(void), std::string *printed = nullptr) {
        // The position returned here is handed to LogFrom, so each call yields the steps of its
        // own run even when a test runs several sequences one after another.
        const std::size_t start = OpenBus();
        const std::string text = Printed(run);
        if (printed != nullptr) {
            *printed = text;
        }
        return Steps(LogFrom(start));
    }
};

class EachSequenceTest : public SequenceTest, public testing::WithParamInterface<Sequence> {};

TEST_P(EachSequenceTest, LeavesTheSensorStreamingInItsWindowAndTiming) {
    const Sequence &s = GetParam();
    std::string printed;
    const std::vector<Step> steps = RunOnOpenBus(s.run, &printed);
    EXPECT_EQ(printed, s.message);

    const std::vector<RegisterWrite> writes = WritesOf(steps);
    // Fatal on a mismatch, because front() and back() below need a list that is not empty.
    ASSERT_EQ(writes.size(), s.writes);
    EXPECT_EQ(writes.front(), (RegisterWrite{0x301A, 0x0001}));
    EXPECT_EQ(writes.back(), (RegisterWrite{0x301A, s.lastReset}));
    EXPECT_EQ(PausesOf(steps), s.pausesMs);
    EXPECT_EQ(Bus().WriteCount(0x3060), 0u);
    // Both sides are booleans: the sequences that end with 0x10DC must write 0x305E at least once,
    // and those that end with 0x0004 must not write it at all.
    EXPECT_EQ(Bus().WriteCount(0x305E) != 0, s.lastReset == 0x10DC);

    EXPECT_EQ(Bus().Register(0x3004), s.firstColumn);
    EXPECT_EQ(Bus().Register(0x3008), s.lastColumn);
    EXPECT_EQ(Bus().Register(0x3002), s.firstRow);
    EXPECT_EQ(Bus().Register(0x3006), s.lastRow);
    EXPECT_EQ(Bus().Register(0x300A), s.frameLines);
    EXPECT_EQ(Bus().Register(0x3012), s.integrationLines);
    EXPECT_TRUE(Bus().Streaming());
    EXPECT_EQ(Bus().SoftResets(), 1u);

    // Each frame goes out after its two width commands.
    const std::vector<Operation> log = Bus().Log();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].op == Op::kWrite) {
            // Fatal, since the two lines below index backwards and would leave the log if a frame
            // stood at position 0 or 1.
            ASSERT_GE(i, 2u);
            EXPECT_EQ(log[i - 2].request, sim::kCmdSetRegisterWidth);
            EXPECT_EQ(log[i - 1].request, sim::kCmdSetValueWidth);
        }
    }

    // Called directly, a sequence starts nothing in the driver's state.
    EXPECT_EQ(bSensorInit, 0u);
    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1536P);
}

// With the bus closed every write fails at its first command, and the pauses
// and the closing line still happen.
TEST_P(EachSequenceTest, RunsToItsEndOnAClosedBus) {
    const Sequence &s = GetParam();
    // One error line is expected for each write and none for the other two operations of that
    // write, because a failed register-width command ends it. A sequence of 43 writes therefore
    // prints 43 lines before its closing message.
    EXPECT_EQ(Printed(s.run), RepeatedLine("CMD_SET_REG_WIDTH error!", s.writes) + s.message);
    std::vector<std::int64_t> pauses;
    for (const std::uint64_t ns : PausesNs()) {
        pauses.push_back(static_cast<std::int64_t>(ns) / kNsPerMs);
    }
    EXPECT_EQ(pauses, s.pausesMs);
    // The log holds the pauses and nothing else, so commands sent to a closed descriptor leave no
    // entry in it.
    EXPECT_EQ(Bus().LogSize(), s.pausesMs.size());
}

// Every operation of the sequence fails once, in turn: the failure prints its
// one message, and no other step is skipped, repeated or reordered.
TEST_P(EachSequenceTest, RunsEveryOtherStepWhateverFails) {
    const Sequence &s = GetParam();
    const std::size_t start = OpenBus();
    Printed(s.run);
    // Serves as the map from a position to the kind of operation that fails there. It starts after
    // the bus was opened, so position 0 is the first operation of the sequence.
    const std::vector<Operation> baseline = LogFrom(start);
    const std::vector<RegisterWrite> all = Bus().Writes();

    for (std::size_t position = 0; position < baseline.size(); ++position) {
        const Operation &target = baseline[position];
        // A negative and a positive answer are both tried because the driver judges them
        // differently by operation: a register-width command fails on a negative answer, a
        // value-width command on either, and a frame fails with 1 because fewer than its four
        // bytes were taken.
        for (long result : {-1L, 1L}) {
            SCOPED_TRACE(testing::Message() << "position " << position << " ("
                                            << sim::OpName(target.op) << "), result " << result);
            // Brings the operation count back to zero, so that FailAt uses the same positions as
            // the baseline. The descriptor stays usable, and no open is made in the run that
            // follows.
            Bus().Reset();
            Bus().FailAt(position, result);
            const std::string printed = Printed(s.run);

            std::string message;
            bool lost = true;
            if (target.op == Op::kIoctl && target.request == sim::kCmdSetRegisterWidth) {
                message = result < 0 ? "CMD_SET_REG_WIDTH error!\n" : "";
                lost = result < 0;
            } else if (target.op == Op::kIoctl && target.request == sim::kCmdSetValueWidth) {
                message = "nolu_i2c write faild!\n";
            } else if (target.op == Op::kWrite) {
                message = "I2C_WRITE error!\n";
            } else {
                // A pause that fails prints nothing and costs no register write.
                lost = false;
            }
            EXPECT_EQ(printed, message + s.message);

            std::vector<RegisterWrite> expected = all;
            if (lost) {
                std::size_t commands = 0;
                // Each register write starts with one register-width command, so counting these up
                // to the failing position gives the number of the write it belongs to. If the
                // failure lies in the third write, the count is 3 and entry 2 is removed from the
                // expected list.
                for (std::size_t i = 0; i <= position; ++i) {
                    commands += baseline[i].op == Op::kIoctl &&
                                baseline[i].request == sim::kCmdSetRegisterWidth;
                }
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(commands - 1));
            }
            // Fatal, so that one wrong position does not repeat its mismatch for all the positions
            // after it.
            ASSERT_EQ(Bus().Writes(), expected);
            EXPECT_EQ(PausesNs().size(), s.pausesMs.size());
        }
    }
}

// The generator puts the sequence name into the test name in place of a bare index, so a failure
// names the sequence directly.
INSTANTIATE_TEST_SUITE_P(Sequences, EachSequenceTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(SequenceTest, The1080pAnd1296pLongFormsDifferInTheWindowAndOneSetting) {
    const std::vector<Step> hd = RunOnOpenBus(sensor_init_2M_1080p);
    const std::vector<Step> wide = RunOnOpenBus(sensor_init_3M_1296p_mipi);
    // Differences also demands equal length and equal addresses at each step, so this covers the
    // order of all 51 steps, 46 writes and 5 pauses, as well as the five registers listed.
    EXPECT_EQ(Differences(hd, wide),
              (std::set<std::uint16_t>{0x3002, 0x3004, 0x3006, 0x3008, 0x3040}));
}

// The 1536p long form leaves out 0x31BE; otherwise it follows the same steps.
TEST_F(SequenceTest, The1536pLongFormDiffersInClocksInterfaceWindowAndTiming) {
    const std::vector<Step> hd = RunOnOpenBus(sensor_init_2M_1080p);
    const std::vector<Step> wide = RunOnOpenBus(sensor_init_3M_1296p_mipi);
    std::vector<Step> full = RunOnOpenBus(sensor_init_3M_1536p_mipi);
    EXPECT_EQ(std::count_if(full.begin(), full.end(),
                            [](const Step &step) { return !step.pause && step.address == 0x31BE; }),
              0);
    const auto skipped = std::find_if(hd.begin(), hd.end(), [](const Step &step) {
        return !step.pause && step.address == 0x31BE;
    });
    // Needed before the iterator is dereferenced below; the end iterator has no step behind it.
    ASSERT_NE(skipped, hd.end());
    // Without this step the list is one shorter than the others, and each later step would be
    // compared with its neighbour. It goes in at the index it has in the 1080p list, which lines
    // up everything after it.
    full.insert(full.begin() + (skipped - hd.begin()), *skipped);

    const std::set<std::uint16_t> shared = {0x302E, 0x3030, 0x31B0, 0x31B2, 0x31B4,
                                            0x31B6, 0x31B8, 0x31BA, 0x31BC, 0x3002,
                                            0x3004, 0x3006, 0x3008, 0x300A, 0x3012};
    std::set<std::uint16_t> fromHd = shared;
    // The 1080p form differs from the other two in 0x3040, so that register joins the set when it
    // is one side of the comparison.
    fromHd.insert(0x3040);
    EXPECT_EQ(Differences(full, wide), shared);
    EXPECT_EQ(Differences(full, hd), fromHd);
}

TEST_F(SequenceTest, TheShortFormsPerformTheSameSteps) {
    // Whole lists are compared, so addresses, values, pauses and their order must all agree.
    EXPECT_EQ(RunOnOpenBus(sensor_init_3M_1296p), RunOnOpenBus(sensor_init_3M_1536p));
}

// --- Sensor start ---------------------------------------------------------------

struct ModeStart {
    std::uint8_t mode;
    const char *message;
    int width, height;
    std::size_t writes;
};
std::ostream &operator<<(std::ostream &out, const ModeStart &m) {
    // The braces turn the mode into an int; a std::uint8_t would be streamed as a character.
    return out << "mode " << int{m.mode};
}

class SensorInitTest : public SequenceTest, public testing::WithParamInterface<ModeStart> {};

// Image mode 3 starts the sensor exactly as image mode 2, with a 1296p line.
TEST_P(SensorInitTest, OpensTheBusAndStartsTheSequenceOfTheMode) {
    const ModeStart &m = GetParam();
    // Written straight into the driver's variable, so the start depends on this value alone and
    // not on how cmos_set_image_mode would choose a mode.
    gu8SensorImageMode = m.mode;
    EXPECT_EQ(Printed(sensor_init), m.message);
    EXPECT_EQ(bSensorInit, 1u);
    EXPECT_GE(g_i2c_fd, 0);
    const std::vector<Operation> log = Bus().Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].op, Op::kOpen);
    EXPECT_EQ(Bus().Writes().size(), m.writes);
    const sim::Window window = Bus().OutputWindow();
    EXPECT_EQ(window.Width(), m.width);
    EXPECT_EQ(window.Height(), m.height);
    EXPECT_EQ(gu8SensorImageMode, m.mode);
}

// The mode's record says what its start-up leaves on the chip.
TEST_P(SensorInitTest, LeavesTheWindowAndFrameOfTheModesRecordOnTheChip) {
    const ImageMode *record = FindImageMode(GetParam().mode);
    // Fatal, because the record is dereferenced below.
    ASSERT_NE(record, nullptr);
    gu8SensorImageMode = GetParam().mode;
    Printed(sensor_init);
    const sim::Window window = Bus().OutputWindow();
    EXPECT_EQ(window.firstRow, record->window.firstRow);
    EXPECT_EQ(window.lastRow, record->window.lastRow);
    EXPECT_EQ(window.firstColumn, record->window.firstColumn);
    EXPECT_EQ(window.lastColumn, record->window.lastColumn);
    EXPECT_EQ(Bus().FrameLengthLines(), record->frameLengthLines);
    EXPECT_EQ(Bus().LineLengthPixels(), record->lineLengthPck);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SensorInitTest,
    testing::Values(
        ModeStart{IMAGE_MODE_2M_1080P, "Aptina AR0330 sensor 2M-1080p 30fps init success!\n", 1920,
                  1080, 46},
        ModeStart{IMAGE_MODE_3M_1536P, "Aptina AR0330 sensor 3M-1536p 25fps DC init success!\n",
                  2048, 1536, 43},
        ModeStart{IMAGE_MODE_3M_1296P, "Aptina AR0330 sensor 3M-1296p 30fps init success!\n", 2048,
                  1536, 43}));

TEST_F(SequenceTest, SensorInitRefusesAModeWrittenFromOutside) {
    // The values just below and just above the range 1 to 3, and the largest the variable can
    // hold.
    for (std::uint8_t mode : {0, 4, 255}) {
        SCOPED_TRACE(int{mode});
        // Both states are tried, since a refused start must neither set the flag nor clear it.
        for (std::uint32_t started : {0u, 1u}) {
            Bus().Reset();
            bSensorInit = started;
            gu8SensorImageMode = mode;
            EXPECT_EQ(Printed(sensor_init), "Not support!\n");
            EXPECT_EQ(bSensorInit, started);
            // The bus was opened all the same.
            EXPECT_GE(g_i2c_fd, 0);
            EXPECT_TRUE(Bus().Writes().empty());
            EXPECT_TRUE(PausesNs().empty());
        }
    }
}

TEST_F(SequenceTest, SensorInitWithoutTheDeviceStillRunsTheSequence) {
    Bus().SetDeviceMissing(true);
    EXPECT_EQ(Printed(sensor_init), "Open /dev/i2c-0 error!\n" +
                                        RepeatedLine("CMD_SET_REG_WIDTH error!", 43) +
                                        "Aptina AR0330 sensor 3M-1536p 25fps DC init success!\n");
    // The flag records that a sequence was run, not that the chip answered: all 43 writes failed
    // here and it is still set.
    EXPECT_EQ(bSensorInit, 1u);
    EXPECT_LT(g_i2c_fd, 0);
    EXPECT_EQ(PausesNs(), (std::vector<std::uint64_t>{100 * kNsPerMs}));
}

TEST_F(SequenceTest, SensorInitOnAnOpenBusDoesNotReopenIt) {
    OpenBus();
    Printed(sensor_init);
    Printed(sensor_init);
    EXPECT_EQ(Bus().Count(Op::kOpen), 1u);
    // The second start repeats the full sequence, 86 writes in all, although the started flag is
    // already set.
    EXPECT_EQ(Bus().Writes().size(), 2 * 43u);
    EXPECT_EQ(Bus().SoftResets(), 2u);
}

// --- Pixel detect ----------------------------------------------------------------

struct PixelDetectCase {
    std::uint8_t mode;
    std::uint16_t frameLines;
    std::uint16_t integrationLines;
};
std::ostream &operator<<(std::ostream &out, const PixelDetectCase &c) {
    return out << "mode " << int{c.mode};
}

class PixelDetectTest : public SequenceTest, public testing::WithParamInterface<PixelDetectCase> {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        // Opened here so that the writes expected in the tests can reach the bus;
        // cmos_set_pixel_detect is called without sensor_init before it.
        OpenBus();
    }
};

// A frame of a fifth of a second, exposed for all of it, at fixed gains;
// nothing in the driver's state records it.
TEST_P(PixelDetectTest, OnWritesTheLongFrameAndFixedGains) {
    const PixelDetectCase &c = GetParam();
    // Any value other than 0 has to count as on, including one with all bits set.
    for (std::uint32_t on : {1u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(on);
        Bus().Reset();
        gu8SensorImageMode = c.mode;
        // The current and the base frame length get different values, so a mix-up of the two or a
        // stray store would show below.
        gu32FrameLines = 2000;
        gu32BaseFrameLines = 1800;
        bSnsRegsInfoInit = 1;
        EXPECT_EQ(Printed([&] { cmos_set_pixel_detect(on); }), "");
        EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x300A, c.frameLines},
                                                              {0x3012, c.integrationLines},
                                                              {0x3060, 0x1300},
                                                              {0x305E, 0x0080}}));
        EXPECT_TRUE(PausesNs().empty());
        EXPECT_EQ(gu32FrameLines, 2000u);
        EXPECT_EQ(gu32BaseFrameLines, 1800u);
        EXPECT_EQ(bSnsRegsInfoInit, 1u);
    }
}

// Off puts back the frame of the configured rate, limited to the register,
// and makes the next fetch hand every AE value to the host again.
TEST_P(PixelDetectTest, OffRestoresTheConfiguredFrameLength) {
    const PixelDetectCase &c = GetParam();
    // The values around the 16-bit limit matter most: 65535 still fits the register, while 65536
    // cut to 16 bits would be written as 0. Both 65536 and 0xFFFFFFFF have to become 65535.
    for (std::uint32_t base : {1710u, 65535u, 65536u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(base);
        Bus().Reset();
        gu8SensorImageMode = c.mode;
        gu32FrameLines = 2000;
        gu32BaseFrameLines = base;
        bSnsRegsInfoInit = 1;
        EXPECT_EQ(Printed([] { cmos_set_pixel_detect(0); }), "");
        const std::uint32_t limited = std::min(base, 65535u);
        EXPECT_EQ(Bus().Writes(),
                  (std::vector<RegisterWrite>{{0x300A, static_cast<std::uint16_t>(limited)}}));
        // The limit is stored back into the base length too, while the current frame length keeps
        // its 2000.
        EXPECT_EQ(gu32BaseFrameLines, limited);
        EXPECT_EQ(gu32FrameLines, 2000u);
        EXPECT_EQ(bSnsRegsInfoInit, 0u);
    }
}

// The frame lengths are the lines of 200 ms: a mode with 1309 lines at 30 frames a second has
// 39270 lines a second, and a fifth of that is 7854. The integration time stays two lines below
// the frame.
INSTANTIATE_TEST_SUITE_P(Modes, PixelDetectTest,
                         testing::Values(PixelDetectCase{IMAGE_MODE_2M_1080P, 7854, 7852},
                                         PixelDetectCase{IMAGE_MODE_3M_1536P, 10260, 10258},
                                         PixelDetectCase{IMAGE_MODE_3M_1296P, 7854, 7852}));

TEST_F(SequenceTest, PixelDetectOffAfterResetWritesTheBaseFrameLength) {
    OpenBus();
    cmos_set_pixel_detect(1);
    cmos_set_pixel_detect(0);
    EXPECT_EQ(Bus().FrameLengthLines(), 1710);
    // Off writes the frame length alone, so the integration time register still holds the value
    // that on had put there.
    EXPECT_EQ(Bus().IntegrationLines(), 10258);
}

TEST_F(SequenceTest, PixelDetectIgnoresAModeWrittenFromOutside) {
    OpenBus();
    for (std::uint8_t mode : {0, 4, 255}) {
        for (std::uint32_t on : {0u, 1u}) {
            gu8SensorImageMode = mode;
            // Chosen above 65535, so that limiting the value for an unknown mode would be noticed.
            gu32BaseFrameLines = 70000;
            bSnsRegsInfoInit = 1;
            EXPECT_EQ(Printed([&] { cmos_set_pixel_detect(on); }), "");
            EXPECT_EQ(gu32BaseFrameLines, 70000u);
            EXPECT_EQ(bSnsRegsInfoInit, 1u);
        }
    }
    EXPECT_EQ(Bus().LogSize(), 2u);  // the open and the device select
}

// The sync table's fetch flags what changed; pixel detect on changes none of
// its values, off makes the next fetch flag every entry.
TEST_F(SequenceTest, PixelDetectOffMakesTheNextFetchFlagEveryEntry) {
    OpenBus();
    SnsRegsInfo fetched{};
    ASSERT_EQ(cmos_get_sns_regs_info(&fetched), 0);
    // The first fetch builds the table and flags each entry; the second one finds no value changed
    // and clears the flags. Only from this state do the checks below tell a rebuild from an
    // ordinary fetch.
    ASSERT_EQ(cmos_get_sns_regs_info(&fetched), 0);
    ASSERT_EQ(fetched.u32EntryCount, 4u);

    cmos_set_pixel_detect(1);
    ASSERT_EQ(cmos_get_sns_regs_info(&fetched), 0);
    for (std::uint32_t i = 0; i < fetched.u32EntryCount; ++i) {
        EXPECT_EQ(fetched.astEntries[i].bWrite, 0u) << "entry " << i;
    }

    cmos_set_pixel_detect(0);
    ASSERT_EQ(cmos_get_sns_regs_info(&fetched), 0);
    for (std::uint32_t i = 0; i < fetched.u32EntryCount; ++i) {
        EXPECT_EQ(fetched.astEntries[i].bWrite, 1u) << "entry " << i;
    }
}

}  // namespace
}  // namespace ar0330::test

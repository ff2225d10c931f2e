// SPDX-License-Identifier: MIT
// ar0330-sim wire on hand-made decoder output: bad files, and the frame
// checks a clean simulated session never trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "wire_capture.h"

namespace ar0330::simtest {
namespace {

class WireTest : public SimTest {
  protected:
    std::string StartUpScript() { return Run("script --size 1920x1080 --start-up-only").out; }
    Result Check(const std::string &text, const std::string &rate = "1M") {
        WriteText("cap.txt", text);
        return Run("wire --size 1920x1080 '" + Path("cap.txt") + "' --samplerate " + rate);
    }
};

TEST_F(WireTest, BadFilesGetOneLineNamingTheFileAndLineAndNoReport) {
    const std::string start = "0-0 i2c-1: Start\n";
    const std::string address = "10-82 i2c-1: Address write: 10\n79-90 i2c-1: ACK\n";
    const std::string kNoTransfer =
        "no I2C transfer in the decoder's output (check the channel names given to the "
        "decoder, -P i2c:scl=NAME:sda=NAME)";
    const std::string kSwapped =
        "no I2C transfer with a data byte to its stop, though the decoder found";
    const std::string kSwappedHint =
        "SCL and SDA may be swapped (check the channel names given to the decoder, "
        "-P i2c:scl=NAME:sda=NAME)";
    struct Case {
        const char *name;
        std::string text;
        std::string error;  // after "ar0330-sim: FILE:"
    };
    const Case cases[] = {
        {"not a decoder line", start + "garbage\n",
         "2: unreadable line (expected \"START-END DECODER: TEXT\" of sigrok's I2C decoder)"},
        {"no decoder name", "10-20 Start\n",
         "1: unreadable line (expected \"START-END DECODER: TEXT\" of sigrok's I2C decoder)"},
        {"a byte that does not read", start + "10-80 i2c-1: Address write: 1G\n",
         "2: unreadable Address write row 'Address write: 1G'"},
        {"a range that runs backwards", start + "80-10 i2c-1: Address write: 10\n",
         "2: sample range 80-10 runs backwards"},
        {"a start before the stop of the transfer before",
         start + address + "95-95 i2c-1: Stop\n93-93 i2c-1: Start\n",
         "5: sample 93 goes back before sample 95, the stop of the transfer before"},
        {"a stop before the start",
         "50-50 i2c-1: Start\n60-70 i2c-1: Address write: 10\n"
         "70-72 i2c-1: ACK\n40-40 i2c-1: Stop\n",
         "4: sample 40 goes back before sample 50, the last start of this transfer"},
        {"a stop outside a transfer", "5-5 i2c-1: Stop\n" + start, "1: a stop outside a transfer"},
        // Starts, but not one transfer to its stop: as a decode of swapped
        // lines gives.
        {"the one transfer cut off by the end", "7-9 i2c-1: 1\n" + start + address,
         "4: " + kSwapped + " 1 start: " + kSwappedHint},
        {"a decoder line without its sample numbers (sigrok-cli's default)", "i2c-1: Start\n",
         "1: a decoder line without its sample numbers: ask sigrok-cli for them with "
         "--protocol-decoder-samplenum"},
        {"an empty file", "", "1: " + kNoTransfer},
        {"no address or data row (channels swapped, say)",
         "5-9 i2c-1: Warning: ...\n7-9 i2c-1: 1\n", "2: " + kNoTransfer},
        {"an address above 0x7F (the decoder's 8-bit address format)",
         start + "10-82 i2c-1: Address write: A0\n",
         "2: address 0xA0 above 0x7F: the decoder shows 7-bit addresses (leave its "
         "address_format at shifted)"},
        {"nothing but starts stopped before an address",
         start + "5-5 i2c-1: Stop\n6-6 i2c-1: Start\n7-7 i2c-1: Stop\n",
         "4: " + kSwapped + " 2 starts: " + kSwappedHint},
        {"a byte without its acknowledge",
         start + "10-80 i2c-1: Address write: 10\n90-90 i2c-1: Stop\n",
         "3: a byte without its ACK or NACK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Check(c.text);
        EXPECT_EQ(result.exitCode, 2);
        // The driver's lines go to standard error, before the one line of
        // the refusal; standard output stays empty.
        const std::string line = "ar0330-sim: " + Path("cap.txt") + ":" + c.error + "\n";
        EXPECT_GE(result.err.size(), line.size());
        EXPECT_EQ(result.err.substr(result.err.size() - std::min(line.size(), result.err.size())),
                  line)
            << result.err;
        EXPECT_EQ(result.err.find("ar0330-sim: "), result.err.size() - line.size()) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(WireTest, RefusesACaptureWithoutItsSampleRateOrFile) {
    WriteText("cap.txt", "");
    Result result = Run("wire '" + Path("cap.txt") + "'");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "ar0330-sim: '" + Path("cap.txt") +
                              "': no sample rate: wire needs --samplerate RATE\n");
    result = Run("wire '" + Path("cap.txt") + "' --samplerate fast");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "ar0330-sim: --samplerate: invalid sample rate 'fast' (1 to 1e12 Hz, k, M or G "
              "suffix)\n");
    // Rates as sigrok-cli takes them, k, M and G in either case: taken, the
    // empty file refused for what it is.
    for (const char *rate : {"1G", "4m", "400K", "2.5g"}) {
        result = Run("wire '" + Path("cap.txt") + "' --samplerate " + rate);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(":1: no I2C transfer in the decoder's output"), std::string::npos)
            << rate << ": " << result.err;
    }
    result = Run("wire '" + Path("none.txt") + "' --samplerate 1M");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "ar0330-sim: cannot read '" + Path("none.txt") + "': No such file or directory\n");
    EXPECT_EQ(result.out, "");
    // Options that only the dump or only the check can serve.
    EXPECT_EQ(Run("--samplerate 1M").exitCode, 2);
    EXPECT_EQ(Run("--bus-speed 400k").exitCode, 2);
    EXPECT_EQ(Run("--vcd x.vcd --bus-speed 1M").exitCode, 2);
    EXPECT_EQ(Run("--vcd x.vcd --vcd-fault nack --vcd-fault drop").exitCode, 2);
    EXPECT_EQ(Run("--vcd x.vcd --vcd-fault lost").exitCode, 2);
    EXPECT_EQ(Run("wire '" + Path("cap.txt") + "' --samplerate 1M --vcd x.vcd").exitCode, 2);
    EXPECT_EQ(Run("wire --samplerate 1M").exitCode, 2);
    // A fault on a transfer the session never made: refused with its one
    // line, no frame table, no dump and no other output file. The last
    // transfer the session made takes the fault.
    result = Run("--frames 2 --vcd '" + Path("bus.vcd") + "' --vcd-fault drop@100000 --csv '" +
                 Path("frames.csv") + "'");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err.rfind("ar0330-sim: no transfer 100000 for the fault: the session made ", 0), 0u)
        << result.err;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_FALSE(std::ifstream(Path("bus.vcd")).good());
    EXPECT_FALSE(std::ifstream(Path("frames.csv")).good());
    const std::string made = result.err.substr(result.err.rfind(' ') + 1);
    const int last = std::stoi(made) - 1;
    result =
        Run("--frames 2 --vcd '" + Path("bus.vcd") + "' --vcd-fault drop@" + std::to_string(last));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\ndone: 2 frames"), std::string::npos) << result.out;
    EXPECT_TRUE(std::ifstream(Path("bus.vcd")).good());
    EXPECT_EQ(Run("--frames 2 --vcd '" + Path("bus.vcd") + "' --vcd-fault drop@" +
                  std::to_string(last + 1))
                  .exitCode,
              2);
}

// The start-up as the driver wrote it, then frames a frame of 1309 lines
// apart at 39270 lines a second (33.333 ms).
TEST_F(WireTest, FramesGetTheirRegistersValuesAndPeriodsChecked) {
    Capture capture;
    capture.StartUp(StartUpScript()).Wait(40);
    const double start = 400;
    capture.At(start).Register(0x3012, 600).Register(0x3060, 0x0010).Register(0x300A, 1309);
    capture.At(start + 33.333).Register(0x3012, 1308);         // above 1309 - 2
    capture.At(start + 2 * 33.333).Register(0x3060, 0x0040);   // no such code
    capture.At(start + 5 * 33.333).Register(0x3012, 500);      // three frames on
    capture.At(start + 6 * 33.333 + 8).Register(0x3012, 400);  // 41.3 ms: off
    capture.Wait(5).Write(0x50, {0x00, 0x01});                 // another device
    capture.Wait(0.1).Read(0x3012);
    capture.Wait(0.1).Write(0x10, {}, 0);  // the sensor does not answer
    capture.At(start + 8 * 33.333 + 8).Register(0x305E, 0x0080).Register(0x3012, 300);
    const Result result = Check(capture.Text());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out.rfind("AR0330 bus capture ", 0), 0) << result.out;  // the report alone
    EXPECT_NE(result.err.find("[driver] "), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("start-up     46 register writes and 5 pauses expected: 46 in "
                              "order, 0 differ, 0 missing, 0 extra, 0 not acknowledged, 0 "
                              "pauses short\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find("frames       6 bursts, 9 register writes: 1 outside the sync table, 2 "
                        "illegal values, 1 period off, 1 not acknowledged\n"
                        "other        1 transfer to other addresses\nfindings     5\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" ms): integration time 1308 lines with a frame length of 1309: "
                              "at most 1307 allowed\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" ms): not a register write (2 bytes written, 2 read, in 2 "
                              "messages)\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" ms): not acknowledged (address)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" ms): analog gain code 0x0040 is not one of the sensor's\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find(" ms): burst begins 41.3330 ms after the one before: 41.3330 ms "
                        "a frame over 1 frame, where a frame of 1309 lines takes 33.3333 ms\n"),
        std::string::npos)
        << result.out;
}

// A capture begun after the start-up: one finding says so, and the frames are
// checked all the same.
TEST_F(WireTest, ACaptureWithoutTheStartUpChecksTheFrames) {
    Capture capture;
    for (int frame = 0; frame < 12; ++frame) {
        capture.At(10 + frame * 33.3334).Register(0x3012, 600).Register(0x300A, 1309);
    }
    const Result result = Check(capture.Text());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("\n  at the start of the capture: no start-up, none of its 46 "
                              "writes\nstart-up     46 register writes and 5 pauses expected: 0 in "
                              "order, 0 differ, 46 missing, 0 extra, 0 not acknowledged, 0 "
                              "pauses short\nframes       12 bursts, 24 register writes: 0 "
                              "outside the sync table, 0 illegal values, 0 periods off, 0 not "
                              "acknowledged\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("findings     1\n"), std::string::npos) << result.out;
}

// The check's edges: each value on the legal side of a bound passes, one
// step beyond it is the one finding.
TEST_F(WireTest, ValuesAtTheBoundsOfTheCheck) {
    const std::string script = StartUpScript();
    // Frames of 1309 lines at 39270 lines a second after the start-up; the
    // last one `periodMs` after the one before, with this integration time.
    const double frame = 1000.0 * 1309 / 39270;
    auto frames = [frame](Capture &c, double periodMs, std::uint16_t integration) -> Capture & {
        for (int k = 0; k < 3; ++k) {
            c.At(400 + k * frame).Register(0x3012, 600).Register(0x300A, 1309);
        }
        return c.At(400 + 2 * frame + periodMs).Register(0x3012, integration);
    };
    struct Case {
        const char *name;
        long pauseDelta;  // samples beyond the first pause asked
        double periodMs;
        std::uint16_t integration;
        const char *finding;  // nullptr: none
        const char *rate = "1M";
    };
    const Case cases[] = {
        {"each pause exactly as asked", 0, frame, 600, nullptr},
        {"the first pause one sample short", -1, frame, 600, "pause short"},
        // At 999999 Hz the first pause (100 ms) is 99999.9 samples: measured
        // as 99999 on the grid it may have been as long, as 99998 it was not.
        {"a pause within a sample of the asked on the grid", -1, frame, 600, nullptr, "999999"},
        {"a pause more than a sample short on the grid", -2, frame, 600, "pause short", "999999"},
        {"the largest integration time, the frame length less the margin", 20, frame, 1307,
         nullptr},
        {"one line more", 20, frame, 1308, "at most 1307 allowed"},
        {"a frame period 1 % long", 20, frame * 1.01, 600, nullptr},
        {"1 % short", 20, frame * 0.99, 600, nullptr},
        {"5 % long", 20, frame * 1.05, 600, "period off"},
        {"5 % short", 20, frame * 0.95, 600, "period off"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        capture.StartUp(script, c.pauseDelta);
        const Result result = Check(frames(capture, c.periodMs, c.integration).Text(), c.rate);
        EXPECT_EQ(result.exitCode, c.finding == nullptr ? 0 : 1) << result.out << result.err;
        if (c.finding == nullptr) {
            EXPECT_NE(result.out.find("\nfindings     0\n"), std::string::npos) << result.out;
            continue;
        }
        // The one finding, and the count it adds to.
        EXPECT_NE(result.out.find("\nfindings     1\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.finding), std::string::npos) << result.out;
        if (c.pauseDelta < 0) {
            EXPECT_NE(result.out.find(", 1 pause short\n"), std::string::npos) << result.out;
        } else if (c.integration > 1307) {
            EXPECT_NE(result.out.find(" 1 illegal value,"), std::string::npos) << result.out;
        } else {
            EXPECT_NE(result.out.find(" 1 period off,"), std::string::npos) << result.out;
        }
    }
}

// A host that reads the sensor: the address read after the repeated start
// not acknowledged is named as such, and is that transfer's one finding.
TEST_F(WireTest, ANackOnTheAddressReadAfterARepeatedStart) {
    Capture capture;
    capture.StartUp(StartUpScript());
    capture.At(400).Register(0x3012, 600).Wait(0.1).Read(0x3012, true);
    capture.At(400 + 1000.0 * 1309 / 39270).Register(0x3012, 600);
    const Result result = Check(capture.Text());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find(" ms): not acknowledged (the address of message 2, after a "
                              "repeated start)\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("frames       2 bursts, 2 register writes: 0 outside the sync "
                              "table, 0 illegal values, 0 periods off, 1 not acknowledged\n"
                              "other        0 transfers to other addresses\nfindings     1\n"),
              std::string::npos)
        << result.out;
}

// The findings of a report, "transfer N: TEXT" each (or the text alone
// where it names no transfer).
std::vector<std::string> FindingsOf(const std::string &report) {
    std::vector<std::string> found;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" at sample ");
        const std::size_t text = line.find(" ms): ");
        if (line.rfind("  transfer ", 0) == 0 && at != std::string::npos &&
            text != std::string::npos) {
            found.push_back(line.substr(2, at - 2) + ": " + line.substr(text + 6));
        } else if (line.rfind("  ", 0) == 0) {
            found.push_back(line.substr(2));
        }
    }
    return found;
}

// Each fault one finding, at its transfer; two faults of one transfer, two
// findings there. The start-up of 1920x1080 pauses 100, 100, 34, 10 and 30 ms
// before its writes 1, 3, 5, 28 and 43; the host stops at a refused byte.
TEST_F(WireTest, OneFaultOneFindingAtItsTransfer) {
    const std::string script = StartUpScript();
    using Fault = Capture::StartUpFault;
    auto fault = [](std::size_t write, int nack, std::uint16_t flip, long pauseDelta, bool retry) {
        Fault f;
        f.write = write;
        f.nack = nack;
        f.flip = flip;
        f.pauseDelta = pauseDelta;
        f.retry = retry;
        return f;
    };
    struct Case {
        const char *name;
        Fault fault;
        int frameNack;  // data byte of frame 2's first write refused; -1 none
        std::vector<std::string> findings;
        const char *startup;  // the start-up's counts, after "expected: "
        const char *frames;   // the frames' counts, after ": "
    };
    const char *kClean =
        "46 in order, 0 differ, 0 missing, 0 extra, 0 not acknowledged, 0 pauses short";
    const char *kOneNack =
        "45 in order, 0 differ, 0 missing, 0 extra, 1 not acknowledged, 0 pauses short";
    const char *kFrames =
        "0 outside the sync table, 0 illegal values, 0 periods off, 0 not acknowledged";
    const Case cases[] = {
        {"a NACK of a data byte",
         fault(3, 2, 0, 20, false),
         -1,
         {"transfer 3: not acknowledged (data byte 2)"},
         kOneNack,
         kFrames},
        {"a NACK of the address",
         fault(3, 0, 0, 20, false),
         -1,
         {"transfer 3: not acknowledged (address)"},
         kOneNack,
         kFrames},
        {"a NACK of the last byte",
         fault(3, 4, 0, 20, false),
         -1,
         {"transfer 3: not acknowledged (data byte 4)"},
         kOneNack,
         kFrames},
        {"a NACK of the write right after a pause",
         fault(43, 2, 0, 20, false),
         -1,
         {"transfer 43: not acknowledged (data byte 2)"},
         kOneNack,
         kFrames},
        {"a NACK after a short pause",
         fault(43, 2, 0, -15000, false),
         -1,
         {"transfer 43: pause before it 15.0000 ms from the end of transfer 42, the driver "
          "asked 30 ms",
          "transfer 43: not acknowledged (data byte 2)"},
         "45 in order, 0 differ, 0 missing, 0 extra, 1 not acknowledged, 1 pause short",
         kFrames},
        {"a changed value after a short pause",
         fault(5, -1, 0xFFFF, -17000, false),
         -1,
         {"transfer 5: pause before it 17.0000 ms from the end of transfer 4, the driver asked "
          "34 ms",
          "transfer 5: 0x3064 = 0xE7FD differs, the driver wrote 0x1802 (start-up write 5)"},
         "45 in order, 1 differs, 0 missing, 0 extra, 0 not acknowledged, 1 pause short",
         kFrames},
        {"a refused write the host writes again",
         fault(3, 2, 0, 20, true),
         -1,
         {"transfer 3: not acknowledged (data byte 2)"},
         "46 in order, 0 differ, 0 missing, 0 extra, 1 not acknowledged, 0 pauses short",
         kFrames},
        // The pause stays with the transfer the driver paused before.
        {"a short pause before a refused write, written again",
         fault(28, 0, 0, -5000, true),
         -1,
         {"transfer 28: pause before it 5.0000 ms from the end of transfer 27, the driver "
          "asked 10 ms",
          "transfer 28: not acknowledged (address)"},
         "46 in order, 0 differ, 0 missing, 0 extra, 1 not acknowledged, 1 pause short",
         kFrames},
        {"a NACK in a burst",
         Fault{},
         3,
         {"transfer 50: not acknowledged (data byte 3)"},
         kClean,
         "0 outside the sync table, 0 illegal values, 0 periods off, 1 not acknowledged"},
    };
    const double frame = 1000.0 * 1309 / 39270;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        capture.StartUp(script, c.fault);
        for (int k = 0; k < 4; ++k) {
            capture.At(400 + k * frame);
            if (k == 2 && c.frameNack >= 0) {
                capture.Write(0x10, {0x30, 0x12, 0x02, 0x58}, c.frameNack, true);
            } else {
                capture.Register(0x3012, 600);
            }
            capture.Register(0x300A, 1309);
        }
        const Result result = Check(capture.Text());
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(FindingsOf(result.out), c.findings) << result.out;
        EXPECT_NE(result.out.find("expected: " + std::string(c.startup) + "\n"), std::string::npos)
            << result.out;
        EXPECT_NE(
            result.out.find("frames       4 bursts, " + std::string(c.frameNack >= 0 ? "7" : "8") +
                            " register writes: " + c.frames + "\n"),
            std::string::npos)
            << result.out;
    }
}

// The dump's SCL runs at the bus speed asked: every bit one period of the
// clock from rising edge to rising edge, none faster.
TEST_F(WireTest, TheDumpsClockIsTheBusSpeedAsked) {
    struct Case {
        const char *speed;
        std::uint64_t period;  // in the dump's 100 ns
    };
    for (const Case c : {Case{"100k", 100}, Case{"400k", 25}}) {
        SCOPED_TRACE(c.speed);
        const Result result = Run("--size 1920x1080 --frames 2 --bus-speed " +
                                  std::string(c.speed) + " --vcd '" + Path("bus.vcd") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::ifstream vcd(Path("bus.vcd"));
        std::string word;
        std::string timescale;
        std::uint64_t now = 0;
        std::uint64_t lastRise = 0;
        std::size_t rises = 0;
        std::size_t atPeriod = 0;
        std::uint64_t shortest = UINT64_MAX;
        while (vcd >> word) {
            if (word == "$timescale") {
                vcd >> timescale >> word;
                timescale += " " + word;
            } else if (word[0] == '#') {
                now = std::stoull(word.substr(1));
            } else if (word == "1!") {
                if (rises++ > 0) {
                    shortest = std::min(shortest, now - lastRise);
                    atPeriod += now - lastRise == c.period ? 1 : 0;
                }
                lastRise = now;
            }
        }
        EXPECT_EQ(timescale, "100 ns");
        EXPECT_EQ(shortest, c.period);
        // Within each transfer the bits follow each other a period apart.
        EXPECT_GT(atPeriod, rises * 3 / 4) << atPeriod << " of " << rises;
    }
}

}  // namespace
}  // namespace ar0330::simtest

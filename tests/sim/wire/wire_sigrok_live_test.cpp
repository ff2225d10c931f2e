// SPDX-License-Identifier: MIT
// A saved capture run through sigrok-cli (what it is, its channels and rate,
// the decoder's command, the decoder as a child), and the live check (each
// finding as it is made, the status line on a terminal only, the summary at
// the end or on SIGTERM, a capture attached after the start-up).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text_file.h"
#include "wire_check.h"
#include "wire_decoder.h"
#include "wire_live.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

using simtest::Contents;
using simtest::TextFile;

// Follows a capture from its first bytes to a verdict: its kind is sniffed, its rate and channels
// read and chosen, the decoder's command built and run as a child, the decoder's text parsed by a
// WireReader, and the transfers judged by CheckLive. The early stages work on literals and
// temporary files; one test needs the real sigrok-cli. For the later ones Bytes and Rows make
// decoder text with known sample numbers, Expected gives a small start-up and frame rate to match,
// and Live runs the check with its output and status line in separate files.
TEST(WireSigrok, SniffsTheKindOfCapture) {
    const struct {
        // The session's head is made with an explicit length of 6 because it ends in a NUL, which
        // a plain literal would drop. The letters "PK" alone are too few to be a session.
        std::string head;
        CaptureKind kind;
    } cases[] = {
        {std::string("PK\3\4\24\0", 6), CaptureKind::kSession},
        {"$date today $end\n", CaptureKind::kVcd},
        {" \n$timescale 1 ns $end", CaptureKind::kVcd},
        {"0-0 i2c-1: Start\n", CaptureKind::kDecoderText},
        {"", CaptureKind::kDecoderText},
        {"PK", CaptureKind::kDecoderText},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SniffCapture(c.head.data(), c.head.size()), c.kind) << c.head;
    }
}

// The rate is one over the timescale: 250 ns gives 4 MHz, and 41666667 fs gives just under 24 MHz,
// the nearest a whole number of femtoseconds comes. The number and the unit may stand apart,
// together or on a line of their own.
TEST(WireSigrok, ReadsADumpsRateAndWires) {
    const struct {
        const char *timescale;
        double rate;
    } good[] = {
        {"$timescale 100 ns $end", 1e7}, {"$timescale\n  1ns\n$end", 1e9},
        {"$timescale 250 ns $end", 4e6}, {"$timescale 41666667 fs $end", 1e15 / 41666667},
        {"$timescale 1 us $end", 1e6},
    };
    for (const auto &c : good) {
        std::FILE *file = TextFile(std::string("$comment x $end\n") + c.timescale +
                                   "\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
                                   "$var wire 1 \" SDA $end\n$upscope $end\n$enddefinitions "
                                   "$end\n#0\n1!\n");
        CaptureInfo info;
        std::string error;
        EXPECT_TRUE(ReadVcdHeader(file, info, error)) << error;
        EXPECT_DOUBLE_EQ(info.sampleRate, c.rate) << c.timescale;
        EXPECT_EQ(info.channels, (std::vector<std::string>{"SCL", "SDA"}));
        std::fclose(file);
    }
    const struct {
        const char *text;
        const char *error;
    } bad[] = {
        {"$var wire 1 ! SCL $end\n$enddefinitions $end\n", "no $timescale in the dump's header"},
        {"$timescale 3 parsecs $end\n", "unreadable $timescale '3parsecs'"},
        {"$timescale ns $end\n", "unreadable $timescale 'ns'"},
    };
    for (const auto &c : bad) {
        std::FILE *file = TextFile(c.text);
        CaptureInfo info;
        std::string error;
        EXPECT_FALSE(ReadVcdHeader(file, info, error));
        EXPECT_EQ(error, c.error);
        std::fclose(file);
    }
}

TEST(WireSigrok, ReadsWhatSigrokShowsOfASession) {
    CaptureInfo info;
    std::string error;
    ASSERT_TRUE(
        ParseSigrokShow("Samplerate: 24000000\nChannels: 3\n- D0: logic\n- D1: logic\n"
                        "- D2: logic\nLogic unitsize: 1\nLogic sample count: 48\n",
                        info, error));
    EXPECT_EQ(info.sampleRate, 24e6);
    EXPECT_EQ(info.channels, (std::vector<std::string>{"D0", "D1", "D2"}));
    // `info` still holds the three channels of the first call; the refusal must come from this
    // text alone.
    EXPECT_FALSE(ParseSigrokShow("Error: no input module found for this file.\n", info, error));
    EXPECT_EQ(error, "sigrok-cli shows no logic channel in the capture");
}

// SCL and SDA win over D0 and D1 where a capture has both pairs. A name with ':' or '=' is refused
// because it goes into the decoder's option "i2c:scl=D0:sda=D1", where those characters part the
// fields.
TEST(WireSigrok, ChoosesTheChannelsAndSaysWhich) {
    const std::vector<std::string> named = {"SCL", "SDA"};
    const std::vector<std::string> numbered = {"D0", "D1", "D2", "D3"};
    const struct {
        std::vector<std::string> channels;
        const char *scl;
        const char *sda;
        const char *used;  // nullptr: refused with `error`
        const char *error;
    } cases[] = {
        {named, "", "", "SCL and SDA (the default)", ""},
        {numbered, "", "", "D0 and D1 (the default)", ""},
        {{"D0", "D1", "SCL", "SDA"}, "", "", "SCL and SDA (the default)", ""},
        {numbered, "D3", "D2", "D3 and D2 (as asked)", ""},
        {numbered, "D7", "D2", nullptr, "no channel 'D7' in the capture (it has D0, D1, D2, D3)"},
        {{"CLK", "DATA"},
         "",
         "",
         nullptr,
         "no channels SCL and SDA, nor D0 and D1, in the capture (it has CLK, DATA): name them "
         "with --scl and --sda"},
        {named, "SCL:x", "SDA", nullptr,
         "channel name 'SCL:x' cannot be given to the decoder (':', '=' or ' ')"},
    };
    for (const auto &c : cases) {
        CaptureInfo info;
        info.channels = c.channels;
        ChannelChoice choice;
        std::string error;
        const bool chosen = ChooseChannels(info, c.scl, c.sda, choice, error);
        EXPECT_EQ(chosen, c.used != nullptr) << error;
        EXPECT_EQ(chosen ? choice.used : error, chosen ? c.used : c.error);
    }
}

// The asked rate is held against the capture's with a small tolerance, and the capture's own comes
// back: 23999999 asked of 24 MHz gives 24 MHz. A difference of 30 Hz in 24 MHz, 1.25 parts in a
// million, is already refused.
TEST(WireSigrok, TakesTheCapturesRateAndRefusesAnotherAsked) {
    const struct {
        double capture;
        double asked;
        double rate;  // 0: refused with `error`
        const char *error;
    } cases[] = {
        {4e6, 0, 4e6, ""},
        {4e6, 4e6, 4e6, ""},
        {24e6, 23999999, 24e6, ""},  // a dump's timescale in femtoseconds
        {0, 1e6, 1e6, ""},
        {4e6, 8e6, 0, "sample rate 8 MHz asked, but the capture was sampled at 4 MHz"},
        {1e9, 1.000002e9, 0,
         "sample rate 1000.002 MHz asked, but the capture was sampled at 1000 MHz"},
        {24e6, 24000030, 0,
         "sample rate 24.00003 MHz asked, but the capture was sampled at 24 MHz"},
        {0, 0, 0, "the capture does not say its sample rate: give it with --samplerate"},
    };
    for (const auto &c : cases) {
        CaptureInfo info;
        info.sampleRate = c.capture;
        double rate = 0;
        std::string error;
        EXPECT_EQ(ChooseSampleRate(info, c.asked, rate, error), c.rate > 0) << error;
        EXPECT_EQ(c.rate > 0 ? std::to_string(rate) : error,
                  c.rate > 0 ? std::to_string(c.rate) : c.error);
    }
}

// Where a dump begins inside a transfer: SCL falling before the first start
// the decoder waits for; the stop after it, or that start where none came.
TEST(WireSigrok, FindsATransferCutByTheDumpsStart) {
    const std::string head =
        "$timescale 1 us $end\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
        "$var wire 1 \" SDA $end\n$var wire 8 # BYTE $end\n$upscope $end\n"
        "$enddefinitions $end\n";
    // The time counts from the dump's first time, not from zero. In the third case the dump begins
    // at #100 with SCL high and SDA low, SCL falls at 105 before a start was seen, and SDA rises
    // at 112 while SCL is high: a stop, 12 units of 1 us after the beginning, so 12e-6.
    const struct {
        const char *name;
        std::string body;
        double until;  // seconds; -1: begins on an idle bus
    } cases[] = {
        {"an idle bus, then a start", "#0\n1!\n1\"\n#10\n0\"\n#15\n0!\n", -1},
        {"the initial values in $dumpvars", "$dumpvars 1! 1\" b0 # $end\n#7\n0\"\n#9\n0!\n", -1},
        {"a byte's clock, then its stop, then a start",
         "#100\n1!\n0\"\n#105\n0!\n#110\nb101 #\n1!\n#112\n1\"\n#130\n0\"\n", 12e-6},
        // The start may be a repeated one: what the decoder takes for a
        // transfer from there is judged as one.
        {"a clock, then a start", "#0\n1!\n1\"\n#5\n0!\n#8\n1!\n#9\n0\"\n#12\n0!\n", -1},
        {"both lines low at the start: a bus not yet powered",
         "#0\n0!\n0\"\n#50\n1!\n#51\n0!\n#52\n1!\n#53\n1\"\n#60\n0\"\n", -1},
        {"SCL and SDA change at once: a start as the decoder sees it", "#0\n0!\n1\"\n#4\n1!\n0\"\n",
         -1},
        {"a clock and no start at all", "#0\n1!\n1\"\n#5\n0!\n#8\n1!\n", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE *file = TextFile(head + c.body);
        double until = 0;
        std::string error;
        // An idle bus is a result, not a failure: the scan returns true and gives -1. False is for
        // a dump it cannot scan, as one without the wires asked for.
        EXPECT_TRUE(ScanCaptureStart(file, "SCL", "SDA", until, error)) << error;
        EXPECT_NEAR(until, c.until, 1e-12);
        std::fclose(file);
    }
    // sigrok-cli names a dump's fourth wire "$".
    std::FILE *file = TextFile(
        "$timescale 100 ps $end\n$var wire 1 # SCL $end\n$var wire 1 $ SDA $end\n"
        "$enddefinitions $end\n#0 1# 0$\n#50 0#\n#60 1#\n#70 1$\n#90 0$\n");
    double until = 0;
    std::string error;
    EXPECT_TRUE(ScanCaptureStart(file, "SCL", "SDA", until, error)) << error;
    // The wires' codes here are # and $, which also open a time and a keyword. SCL falls at 50 and
    // SDA rises at 70 with SCL high, and 70 units of 100 ps are 7 ns.
    EXPECT_NEAR(until, 7e-9, 1e-15);
    std::fclose(file);
    file = TextFile(head);
    EXPECT_FALSE(ScanCaptureStart(file, "D0", "D1", until, error));
    EXPECT_EQ(error, "a dump without a timescale or the wires D0 and D1");
    std::fclose(file);
}

// A dump is given its input format with "-I vcd", a session goes without one.
// --protocol-decoder-samplenum makes sigrok-cli put sample numbers before each row, and the
// reader's times rest on them.
TEST(WireSigrok, BuildsTheDecodersCommand) {
    const ChannelChoice channels{"D0", "D1", ""};
    EXPECT_EQ(DecoderCommand("cap.sr", CaptureKind::kSession, channels),
              (std::vector<std::string>{"sigrok-cli", "-i", "cap.sr", "-P", "i2c:scl=D0:sda=D1",
                                        "-A", "i2c", "--protocol-decoder-samplenum"}));
    EXPECT_EQ(DecoderCommand("cap.vcd", CaptureKind::kVcd, channels),
              (std::vector<std::string>{"sigrok-cli", "-I", "vcd", "-i", "cap.vcd", "-P",
                                        "i2c:scl=D0:sda=D1", "-A", "i2c",
                                        "--protocol-decoder-samplenum"}));
}

// A program that cannot be run is known at Start, while one that runs and fails is known only at
// Finish, after its output has been read. Its standard error goes into the one-line reason.
TEST(WireSigrok, AChildThatIsMissingOrFailsGetsOneLine) {
    DecoderRun missing;
    std::string error;
    EXPECT_FALSE(missing.Start({"ar0330-no-such-decoder", "-i", "x"}, error));
    EXPECT_EQ(error, "ar0330-no-such-decoder not found (install ar0330-no-such-decoder)");

    DecoderRun failing;
    ASSERT_TRUE(
        failing.Start({"sh", "-c", "echo 1-1 i2c-1: Start; echo cannot open x >&2; exit 3"}, error))
        << error;
    char line[64] = "";
    EXPECT_NE(std::fgets(line, sizeof line, failing.Out()), nullptr);
    EXPECT_STREQ(line, "1-1 i2c-1: Start\n");
    // The output ends right after the one line, so what the child wrote to standard error does not
    // turn up among the decoder's rows.
    EXPECT_EQ(std::fgets(line, sizeof line, failing.Out()), nullptr);
    EXPECT_FALSE(failing.Finish(error));
    EXPECT_EQ(error, "sh failed (exit status 3): cannot open x");
}

// The real decoder on a dump of one register write, read as it comes.
TEST(WireSigrok, DecodesADumpThroughSigrok) {
    // A machine without sigrok-cli skips the test, unless AR0330_REQUIRE_TOOLS is 1: then a
    // missing tool is a failure, so that a run meant to be complete cannot pass by skipping.
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        const std::string reason = "sigrok-cli not found (install sigrok-cli)";
        const char *require = std::getenv("AR0330_REQUIRE_TOOLS");
        if (require != nullptr && std::string(require) == "1") {
            FAIL() << reason << "; AR0330_REQUIRE_TOOLS=1 asks for every test that needs it";
        }
        GTEST_SKIP() << reason;
    }
    char dir[] = "/tmp/wire-sigrok-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/bus.vcd";
    // 0x10 writes 0x3012 = 0x0100: SDA set mid-low, 10 samples a bit.
    std::string vcd =
        "$timescale 1 us $end\n$var wire 1 ! D0 $end\n$var wire 1 \" D1 $end\n"
        "$enddefinitions $end\n#0\n1!\n1\"\n#10\n0\"\n#15\n0!\n";
    std::uint64_t t = 15;
    // `t` is the last falling edge of SCL. SDA is set 2 after it, SCL rises at 5 and falls at 10,
    // so SDA changes only while SCL is low; a change while it is high would read as a start or a
    // stop. The first bit sets SDA at 17 and is clocked at 20.
    auto bit = [&](int level) {
        vcd += "#" + std::to_string(t + 2) + "\n" + (level ? "1\"" : "0\"") + "\n#" +
               std::to_string(t + 5) + "\n1!\n#" + std::to_string(t + 10) + "\n0!\n";
        t += 10;
    };
    // The address goes out shifted left with the write bit 0, 0x10 << 1 = 0x20, then the register
    // and the value, high byte first. Each byte is followed by a ninth clock with SDA low, its
    // ACK.
    for (unsigned byte : {0x20u, 0x30u, 0x12u, 0x01u, 0x00u}) {
        for (int k = 7; k >= 0; --k) {
            bit(byte >> k & 1);
        }
        bit(0);
    }
    // After five bytes of nine clocks `t` is 15 + 45 * 10 = 465. SCL rises at 470 and SDA at 473,
    // under a high SCL, which is the stop; the last time, 505, keeps the idle bus going a little
    // past it.
    vcd += "#" + std::to_string(t + 2) + "\n0\"\n#" + std::to_string(t + 5) + "\n1!\n#" +
           std::to_string(t + 8) + "\n1\"\n#" + std::to_string(t + 40) + "\n";
    std::FILE *file = std::fopen(path.c_str(), "w");
    std::fputs(vcd.c_str(), file);
    std::fclose(file);

    file = std::fopen(path.c_str(), "r");
    CaptureInfo info;
    std::string error;
    ASSERT_TRUE(ReadVcdHeader(file, info, error)) << error;
    std::fclose(file);
    ChannelChoice channels;
    ASSERT_TRUE(ChooseChannels(info, "", "", channels, error)) << error;
    DecoderRun run;
    ASSERT_TRUE(run.Start(DecoderCommand(path, CaptureKind::kVcd, channels), error)) << error;
    std::vector<WireTransfer> seen;
    WireReader reader("bus.vcd",
                      [&seen](const WireTransfer &transfer) { seen.push_back(transfer); });
    // The child's output is read to its end before Finish asks how it ended.
    EXPECT_TRUE(reader.ReadAll(run.Out())) << reader.Error();
    EXPECT_TRUE(run.Finish(error)) << error;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].IsRegisterWrite());
    EXPECT_EQ(seen[0].Register(), 0x3012);
    EXPECT_EQ(seen[0].Value(), 0x0100);
    EXPECT_EQ(seen[0].startSample, 10u);

    // Saved as a session by sigrok itself: the same channels and rate.
    const std::string session = std::string(dir) + "/bus.sr";
    ASSERT_EQ(std::system(("sigrok-cli -I vcd -i " + path + " -o " + session).c_str()), 0);
    CaptureInfo saved;
    ASSERT_TRUE(DescribeCapture(session, CaptureKind::kSession, saved, error)) << error;
    EXPECT_EQ(saved.sampleRate, 1e6);
    EXPECT_EQ(saved.channels, (std::vector<std::string>{"D0", "D1"}));
    ASSERT_TRUE(DescribeCapture(path, CaptureKind::kVcd, saved, error)) << error;
    EXPECT_EQ(saved.sampleRate, 1e6);
    EXPECT_FALSE(
        DescribeCapture(std::string(dir) + "/none.sr", CaptureKind::kSession, saved, error));
    EXPECT_EQ(error.rfind("sigrok-cli failed (exit status ", 0), 0) << error;
    std::remove(session.c_str());
    std::remove(path.c_str());
    rmdir(dir);
}

// Transfers of an address and a byte, each byte's ACK `span` steps after
// its first rising edge of SCL; each step `grid` samples.
std::string Bytes(std::uint64_t grid, const std::vector<std::uint64_t> &spans,
                  std::uint64_t lead = 3) {
    // With a span of 80 the address runs from 3 to 83, its ACK from 83, the data byte from 85 to
    // 165, and the stop is at 170; the next transfer starts at 85 + 80 + 40 = 205.
    std::string text;
    std::uint64_t at = 0;
    // Positions are kept in steps and multiplied by the grid only here, so each sample number is a
    // multiple of it.
    auto row = [&](std::uint64_t from, std::uint64_t to, const char *what) {
        text += std::to_string(from * grid) + "-" + std::to_string(to * grid) + " i2c-1: " + what +
                "\n";
    };
    for (const std::uint64_t span : spans) {
        row(at, at, "Start");
        row(at + lead, at + lead + span, "Address write: 50");
        row(at + lead + span, at + lead + span + 1, "ACK");
        const std::uint64_t data = at + lead + span + 2;
        row(data, data + span, "Data write: 00");
        row(data + span, data + span + 1, "ACK");
        row(data + span + 5, data + span + 5, "Stop");
        at = data + span + 40;
    }
    return text;
}

// How finely a capture resolves the bus: the grid its edges lie on, against
// the clock of its fastest byte; too coarse below 5.5 steps a period where
// the clock slides over the grid.
TEST(WireReader, MeasuresHowFinelyTheCaptureResolvesTheBus) {
    const struct {
        const char *name;
        std::uint64_t grid;
        std::vector<std::uint64_t> spans;  // in steps, eight periods of SCL each
        std::uint64_t measuredGrid;
        // The shortest span over eight, so 79 gives 9.875. Too coarse takes two things: fewer than
        // 5.5 steps and spans that differ. 32, 33, 32 is refused at 4.0, while 32, 32, 32 is not,
        // since its clock keeps step with the grid.
        double steps;
        bool coarse;
    } cases[] = {
        {"ten steps a period", 1, {80, 81, 79}, 1, 79 / 8.0, false},
        {"a dump's unit finer than its grid", 25, {80, 81, 79}, 25, 79 / 8.0, false},
        {"four steps a period, sliding", 1, {32, 33, 32}, 1, 4.0, true},
        {"four steps a period on a grid of 250", 250, {33, 32}, 250, 4.0, true},
        {"four steps a period in step with the grid, as a generated dump",
         1,
         {32, 32, 32},
         1,
         4.0,
         false},
        {"5.5 steps, the least that is read", 1, {44, 45}, 1, 5.5, false},
        {"a step a byte less", 1, {43, 45}, 1, 43 / 8.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WireReader reader("bytes", [](const WireTransfer &) {});
        const std::string text = Bytes(c.grid, c.spans);
        std::size_t from = 0;
        for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            ASSERT_TRUE(reader.Line(std::string_view(text).substr(from, end - from)))
                << reader.Error();
        }
        ASSERT_TRUE(reader.Finish()) << reader.Error();
        EXPECT_EQ(reader.Resolution().grid, c.measuredGrid);
        EXPECT_DOUBLE_EQ(reader.Resolution().StepsPerPeriod(), c.steps);
        EXPECT_EQ(reader.Resolution().TooCoarse(), c.coarse);
    }
    WireResolution coarse;
    coarse.grid = 1;
    coarse.shortestByte = 32;
    coarse.longestByte = 33;
    // 32 samples over eight periods are 4 a period, which at 1 MHz is a clock of 250 kHz; 5.5
    // times that is 1.375 MHz, shown as 1.38.
    EXPECT_EQ(coarse.Refusal(1e6),
              "too coarse to read the bus safely: 4.0 samples a period of SCL's clock (250 kHz, "
              "on a grid of 1 MHz), where it takes 5.5: sample at 1.38 MHz or faster");
    coarse.grid = 625;
    coarse.shortestByte = 20000;
    coarse.longestByte = 20625;
    // The byte's length is in samples, not steps: 20000 / 8 = 2500 samples a period are 400 kHz at
    // 1 GHz, and 2500 / 625 = 4 steps. The rate to sample at is 5.5 * 400 kHz = 2.2 MHz.
    EXPECT_EQ(coarse.Refusal(1e9),
              "too coarse to read the bus safely: 4.0 samples a period of SCL's clock (400 kHz, "
              "on a grid of 1.6 MHz), where it takes 5.5: sample at 2.2 MHz or faster");
}

// Decoder rows at 1 MHz, as the decoder prints them.
class Rows {
  public:
    // One register write takes 12 rows: a start, five bytes each with its answer, and a stop. It
    // moves the clock on by 5 * 90 + 25 = 475 samples. With `nack` the last value byte alone is
    // refused.
    Rows &Write(std::uint16_t reg, std::uint16_t value, bool nack = false) {
        Row(now_, now_, "Start");
        const unsigned bytes[] = {0x10, unsigned(reg >> 8), unsigned(reg & 0xFF),
                                  unsigned(value >> 8), unsigned(value & 0xFF)};
        for (int i = 0; i < 5; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "%s: %02X", i == 0 ? "Address write" : "Data write",
                          bytes[i]);
            Row(now_, now_ + 82, text);
            Row(now_ + 79, now_ + 90, nack && i == 4 ? "NACK" : "ACK");
            now_ += 90;
        }
        Row(now_ + 5, now_ + 5, "Stop");
        now_ += 25;
        return *this;
    }
    Rows &At(double ms) {
        // A sample is 1 us at 1 MHz, so 33.3333 ms becomes 33333, the fraction cut off. The clock
        // is set, not advanced: an earlier time would put rows out of order.
        now_ = static_cast<std::uint64_t>(ms * 1000);
        return *this;
    }
    Rows &Raw(const std::string &line) {
        text_ += line + "\n";
        return *this;
    }
    const std::string &Text() const { return text_; }

  private:
    void Row(std::uint64_t a, std::uint64_t b, const std::string &what) {
        text_ += std::to_string(a) + "-" + std::to_string(b) + " i2c-1: " + what + "\n";
    }
    std::uint64_t now_ = 0;
    std::string text_;
};

// Two start-up writes 10 ms apart; frames of 1000 lines at 30000 lines a
// second (33.3 ms).
WireExpectation Expected() {
    WireExpectation e;
    sim::BusStep step;
    step.reg = 0x301A;
    step.value = 0x0001;
    e.startup.push_back(step);
    sim::BusStep pause;
    pause.pause = true;
    pause.pauseNs = 10000000;
    e.startup.push_back(pause);
    step.reg = 0x3012;
    step.value = 0x0100;
    e.startup.push_back(step);
    // A frame's write to a register outside this list is a finding, as 0x300C is in the first live
    // test.
    e.syncRegisters = {0x3012, 0x300A};
    e.lineRate = 30000;
    e.baseFrameLines = 1000;
    e.integrationMargin = 2;
    return e;
}

struct LiveRun {
    // 0 is a check without findings, 1 one with findings, 2 input that could not be judged; -1 is
    // none of them.
    int status = -1;
    std::string out;
    std::string status_line;
    std::string error;
};

LiveRun Live(std::FILE *in, bool terminal) {
    const WireExpectation expected = Expected();
    std::FILE *out = std::tmpfile();
    std::FILE *status = std::tmpfile();
    LiveRun run;
    LiveStreams streams;
    streams.in = in;
    streams.name = "live";
    streams.out = out;
    streams.status = status;
    streams.statusIsTerminal = terminal;
    streams.header = "the header\n";
    run.status = CheckLive(expected, 1e6, streams, run.error);
    run.out = Contents(out);
    run.status_line = Contents(status);
    std::fclose(out);
    std::fclose(status);
    return run;
}

Rows Frames(Rows rows, int count, double from) {
    for (int k = 0; k < count; ++k) {
        // Frames stand 1000 lines / 30000 lines a second = 33.33 ms apart, the period Expected
        // asks for. Each time is worked out from `k` and not added up, so the cut-off fractions do
        // not pile up. The two writes take 0.95 ms and form one burst.
        rows.At(from + k * 100.0 / 3).Write(0x3012, 500).Write(0x300A, 1000);
    }
    return rows;
}

TEST(WireLive, PrintsEachFindingThenTheSummary) {
    Rows rows;
    rows.Write(0x301A, 0x0001).At(20).Write(0x3012, 0x0100);
    rows = Frames(rows, 12, 100);
    rows.At(100 + 12 * 100.0 / 3).Write(0x300C, 0x04E0);  // outside the sync table
    rows = Frames(rows, 4, 100 + 13 * 100.0 / 3);
    rows.Raw("2000000-2000000 i2c-1: Start");  // cut off where the run stops
    for (bool terminal : {false, true}) {
        std::FILE *in = TextFile(rows.Text());
        const LiveRun run = Live(in, terminal);
        std::fclose(in);
        EXPECT_EQ(run.status, 1) << run.error;
        // The start-up is transfers 0 and 1 and twelve frames are 2 to 25, so the odd write is
        // transfer 26, at 100 + 12 * 33.33 = 500 ms. It counts as a burst and a write: 12 + 1 + 4
        // = 17 and 24 + 1 + 8 = 33.
        EXPECT_EQ(run.out,
                  "the header\n"
                  "  transfer 26 at sample 500000 (500.0000 ms): 0x300C = 0x04E0 written, not a "
                  "register of the sync table\n"
                  "the capture ends inside a transfer at 2.000000 s; it is not judged\n"
                  "start-up     2 register writes and 1 pause expected: 2 in order, 0 differ, 0 "
                  "missing, 0 extra, 0 not acknowledged, 0 pauses short\n"
                  "frames       17 bursts, 33 register writes: 1 outside the sync table, 0 "
                  "illegal values, 0 periods off, 0 not acknowledged\n"
                  "other        0 transfers to other addresses\nfindings     1\n");
        if (terminal) {
            // Updated in place as frames come, cleared before the finding and the summary.
            EXPECT_NE(run.status_line.find("\r\033[Kframes 12, findings 0\r\033[K"),
                      std::string::npos);
            EXPECT_NE(run.status_line.find("\r\033[Kframes 17, findings 1\r\033[K"),
                      std::string::npos);
            // These four bytes go back to the line's start and erase it, so no status text is left
            // on the terminal at the end.
            EXPECT_EQ(run.status_line.substr(run.status_line.size() - 4), "\r\033[K");
        } else {
            EXPECT_EQ(run.status_line, "");  // into a pipe nothing of it
        }
    }
}

TEST(WireLive, AttachedAfterTheStartUpChecksTheFramesAlone) {
    // The frames write 500 to 0x3012, not the start-up's 0x0100, so none of them passes for a
    // start-up write. A start-up missing as a whole is a note and not a finding, and the status
    // stays 0.
    std::FILE *in = TextFile(Frames(Rows(), 10, 1000).Text());
    const LiveRun run = Live(in, false);
    std::fclose(in);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.out,
              "the header\n"
              "  at the start of the capture: no start-up, none of its 2 writes: the capture "
              "began after it, the frames are checked alone\n"
              "start-up     2 register writes and 1 pause expected: not in the capture, which "
              "began after it\n"
              "frames       10 bursts, 20 register writes: 0 outside the sync table, 0 illegal "
              "values, 0 periods off, 0 not acknowledged\n"
              "other        0 transfers to other addresses\nfindings     0\n");
}

// A bus that carries other devices alone: no camera is running there.
TEST(WireLive, ABusWithoutTheSensorIsAFinding) {
    std::string text;
    // Three complete transfers to address 50 are counted as others'. With none to the sensor, the
    // silence itself must be the finding, or a wrong bus would look like a good run.
    for (int k = 0; k < 3; ++k) {
        const std::string at = std::to_string(1000 * k);
        text += at + "-" + at + " i2c-1: Start\n" + at + "-" + at + " i2c-1: Address write: 50\n" +
                at + "-" + at + " i2c-1: ACK\n" + at + "-" + at + " i2c-1: Data write: 00\n" + at +
                "-" + at + " i2c-1: ACK\n" + at + "-" + at + " i2c-1: Stop\n";
    }
    std::FILE *in = TextFile(text);
    const LiveRun run = Live(in, false);
    std::fclose(in);
    EXPECT_EQ(run.status, 1) << run.error;
    EXPECT_NE(
        run.out.find("\n  at the end of the capture: not one transfer to the sensor (0x10)\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nother        3 transfers to other addresses\nfindings     1\n"),
              std::string::npos)
        << run.out;
}

TEST(WireLive, BadInputAndNoTransferExitTwo) {
    // The write fills 12 rows, so the bad line is number 13.
    std::FILE *in = TextFile(Rows().Write(0x301A, 1).Raw("garbage").Text());
    LiveRun run = Live(in, false);
    std::fclose(in);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error,
              "live:13: unreadable line (expected \"START-END DECODER: TEXT\" of "
              "sigrok's I2C decoder)");
    EXPECT_NE(run.out.find("findings     "), std::string::npos);  // what was checked until then

    in = TextFile("");
    run = Live(in, false);
    std::fclose(in);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error,
              "live:1: no I2C transfer in the decoder's output (check the channel "
              "names given to the decoder, -P i2c:scl=NAME:sda=NAME)");
    EXPECT_EQ(run.out, "the header\n");  // no verdict
}

// The decoder keeps running; SIGTERM ends the check with its summary.
TEST(WireLive, SigtermPrintsTheSummary) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Rows rows;
    rows.Write(0x301A, 0x0001).At(20).Write(0x3012, 0x0100);
    const std::string text = Frames(rows, 3, 100).Text();
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ssize_t written = write(ends[1], text.data(), text.size());
        // Once the check has read it all, it waits for more: stop it then.
        int unread = 1;
        // The child keeps its copy of the read end open to ask how many bytes still lie in the
        // pipe; it does not read them itself.
        while (ioctl(ends[0], FIONREAD, &unread) == 0 && unread > 0) {
            usleep(10000);
        }
        // An empty pipe means the text was taken, not that it was judged; the pause gives the
        // check time to work through it and wait again.
        usleep(200000);
        kill(parent, SIGTERM);
        sleep(10);  // the pipe stays open, as a running decoder's
        // _exit leaves out the exit handlers and the flush of stdio buffers that the child got
        // from the test program by the fork.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent's copy of the write end goes, or the pipe would stay open after the child ends
    // and the read could wait for ever.
    close(ends[1]);
    std::FILE *in = fdopen(ends[0], "r");
    // The sleeping child holds off the end of the file, so the return comes from SIGTERM, which
    // the check has to catch: by default the signal would end the test program.
    const LiveRun run = Live(in, false);
    std::fclose(in);
    // Cuts the child's 10 s sleep short; the wait after it collects the child so that no zombie is
    // left.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_NE(run.out.find("frames       3 bursts, 6 register writes: 0 outside"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("findings     0\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace ar0330::simcli

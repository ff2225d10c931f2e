// SPDX-License-Identifier: MIT
// ar0330-sim wire at the edges of what it takes and what it checks, through
// the real program: a channel named alone, the integration time against the
// frame length of its own burst, the period tolerance and the sample-rate
// agreement one step either side, the first message of a transfer, the
// go-back check of the start and stop rows, and a live check stopped by a
// signal while its decoder still runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim_fixture.h"
#include "wire_capture.h"

namespace ar0330::simtest {
namespace {

// The 1080p mode's frame at 30 fps: 1309 lines at 39270 lines a second.
constexpr double kFrameLines = 1309;
constexpr double kLineRate = 39270;
constexpr double kFrameMs = 1000.0 * kFrameLines / kLineRate;

// Where a capture at 1 MHz puts sample `sample`: Capture::At takes
// milliseconds and keeps whole samples.
double AtSample(std::uint64_t sample) {
    return (static_cast<double>(sample) + 0.5) / 1000.0;
}

bool SigrokMissing(std::string &reason) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") == 0) {
        return false;
    }
    reason = "sigrok-cli not found (install sigrok-cli)";
    const char *require = std::getenv("AR0330_REQUIRE_TOOLS");
    if (require != nullptr && std::string(require) == "1") {
        ADD_FAILURE() << reason << "; AR0330_REQUIRE_TOOLS=1 asks for every test that needs it";
    }
    return true;
}

// The summary's count of findings, -1 where there is none.
int Findings(const std::string &report) {
    const std::size_t at = report.rfind("\nfindings ");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 10);
}

// The lines of standard error that are the program's own ("ar0330-sim: "),
// not the driver's.
std::vector<std::string> OwnLines(const std::string &err) {
    std::vector<std::string> own;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ar0330-sim: ", 0) == 0) {
            own.push_back(line);
        }
    }
    return own;
}

// Decoder rows written one by one, each with its sample range, for the
// reader's edges.
class Rows {
  public:
    Rows &Row(std::uint64_t start, std::uint64_t end, const std::string &text) {
        text_ += std::to_string(start) + "-" + std::to_string(end) + " i2c-1: " + text + "\n";
        return *this;
    }
    // A byte's row and its acknowledge at `at`.
    Rows &Byte(std::uint64_t at, const char *what, unsigned value, const char *ack = "ACK") {
        char text[32];
        std::snprintf(text, sizeof text, "%s: %02X", what, value);
        return Row(at, at + 82, text).Row(at + 79, at + 90, ack);
    }
    const std::string &Text() const { return text_; }

  private:
    std::string text_;
};

class WireEdgesTest : public SimTest {
  protected:
    std::string StartUpScript() {
        if (script_.empty()) {
            script_ = Run("script --size 1920x1080 --start-up-only").out;
        }
        return script_;
    }
    Result Check(const std::string &text, const std::string &options = "--samplerate 1M") {
        WriteText("cap.txt", text);
        return Run("wire --size 1920x1080 '" + Path("cap.txt") + "' " + options);
    }
    // A dump of the session's bus (SCL and SDA, 10 MHz).
    std::string Dump() {
        const Result made = Run("--size 1920x1080 --frames 3 --vcd '" + Path("bus.vcd") + "'");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return ReadFile(Path("bus.vcd"));
    }
    std::string script_;
};

// Named alone, --scl or --sda takes that channel; the other stays at its
// own default. The dump carries the bus twice: on SCL and SDA, and on CLK and
// DATA, so that each pair decodes and a channel taken from the wrong pair
// does not.
TEST_F(WireEdgesTest, AChannelNamedAloneLeavesTheOtherAtItsDefault) {
    std::string reason;
    if (SigrokMissing(reason)) {
        GTEST_SKIP() << reason;
    }
    std::istringstream dump(Dump());
    std::string twice;
    for (std::string line; std::getline(dump, line);) {
        if (line == "$var wire 1 \" SDA $end") {
            line += "\n$var wire 1 # CLK $end\n$var wire 1 $ DATA $end";
        } else if (line == "1!" || line == "0!") {
            line += "\n" + line.substr(0, 1) + "#";
        } else if (line == "1\"" || line == "0\"") {
            line += "\n" + line.substr(0, 1) + "$";
        }
        twice += line + "\n";
    }
    WriteText("twice.vcd", twice);
    struct Case {
        const char *options;
        const char *pair;  // as the decoding line names it; nullptr: no transfer decodes
    };
    const Case cases[] = {
        {"", "SCL and SDA"},
        {"--scl CLK", "CLK and SDA"},
        {"--sda DATA", "SCL and DATA"},
        {"--scl SCL", "SCL and SDA"},
        {"--sda SDA", "SCL and SDA"},
        {"--scl CLK --sda DATA", "CLK and DATA"},
        // The clock named where the data runs: nothing decodes.
        {"--scl DATA", nullptr},
        {"--sda CLK", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const Result result =
            Run("wire --size 1920x1080 " + std::string(c.options) + " '" + Path("twice.vcd") + "'");
        const std::vector<std::string> own = OwnLines(result.err);
        ASSERT_FALSE(own.empty()) << result.err;
        if (c.pair == nullptr) {
            EXPECT_EQ(result.exitCode, 2) << result.out;
            EXPECT_EQ(result.out, "");
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ(Findings(result.out), 0) << result.out;
        EXPECT_EQ(own.size(), 1u) << result.err;
        EXPECT_NE(own[0].find(std::string("channels ") + c.pair + " ("), std::string::npos)
            << own[0];
    }
    // A channel named alone that the capture does not have is refused, and so
    // is a default the capture lacks beside a named one.
    for (const char *options : {"--scl CLOCK", "--sda D9"}) {
        SCOPED_TRACE(options);
        const Result result =
            Run("wire --size 1920x1080 " + std::string(options) + " '" + Path("twice.vcd") + "'");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(OwnLines(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// After each burst the integration time is held against the frame length as
// that burst leaves it: a burst that raises the frame length may raise the
// integration time with it, in either order, and one that lowers it is held
// to the lower one; a burst that writes the frame length alone is held
// against the integration time written before. The burst under test comes
// one frame of the length in effect after the burst before it.
TEST_F(WireEdgesTest, TheIntegrationTimeIsHeldAgainstTheFrameLengthItsBurstWrites) {
    using Writes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    struct Case {
        const char *name;
        Writes before;  // the burst before, which writes the frame length last
        Writes burst;
        bool finding;
    };
    const Case cases[] = {
        {"raised with the frame length, the integration time first",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x3012, 1598}, {0x300A, 1600}},
         false},
        {"raised with the frame length, the frame length first",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x300A, 1600}, {0x3012, 1598}},
         false},
        {"one line above what the new frame length allows",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x3012, 1599}, {0x300A, 1600}},
         true},
        {"the frame length lowered below what the integration time needs",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x3012, 1300}, {0x300A, 1301}},
         true},
        {"the frame length lowered to just what it needs",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x3012, 1300}, {0x300A, 1302}},
         false},
        {"the frame length alone, one line short for the integration time before",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x300A, 601}},
         true},
        {"the frame length alone, just long enough",
         {{0x3012, 600}, {0x300A, 1309}},
         {{0x300A, 602}},
         false},
        {"the integration time alone, against the frame length of the burst before",
         {{0x3012, 600}, {0x300A, 1600}},
         {{0x3012, 1598}},
         false},
        {"one line more against the frame length of the burst before",
         {{0x3012, 600}, {0x300A, 1600}},
         {{0x3012, 1599}},
         true},
    };
    const std::string script = StartUpScript();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        capture.StartUp(script).At(400);
        for (const auto &[reg, value] : c.before) {
            capture.Register(reg, value);
        }
        const double length = c.before.back().second;
        capture.At(400 + 1000.0 * length / kLineRate);
        for (const auto &[reg, value] : c.burst) {
            capture.Register(reg, value);
        }
        const Result result = Check(capture.Text());
        EXPECT_EQ(result.exitCode, c.finding ? 1 : 0) << result.out << result.err;
        EXPECT_EQ(Findings(result.out), c.finding ? 1 : 0) << result.out;
    }
}

// Each gap between bursts is a whole number of frames within 2 %: one sample
// inside the tolerance passes, one sample beyond it is the one finding, long
// and short, over one frame and over three (the tolerance is of the whole
// gap). At 1 MHz a frame of 1309 lines is 33333.3 samples.
TEST_F(WireEdgesTest, ThePeriodToleranceOneSampleEitherSide) {
    const std::string script = StartUpScript();
    struct Case {
        std::uint64_t gap;  // samples from the start of the last burst but one
        bool finding;
    };
    const Case cases[] = {
        {33333, false},  {33999, false},  {34001, true},  {32667, false}, {32666, true},
        {100000, false}, {101999, false}, {102001, true}, {98001, false}, {97999, true},
        {66667, false},  {67999, false},  {68001, true},  {65334, false}, {65333, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        Capture capture;
        capture.StartUp(script);
        std::uint64_t start = 400000;
        for (int k = 0; k < 3; ++k) {
            start = 400000 + static_cast<std::uint64_t>(k * kFrameMs * 1000.0 + 0.5);
            capture.At(AtSample(start)).Register(0x3012, 600).Register(0x300A, 1309);
        }
        capture.At(AtSample(start + c.gap)).Register(0x3012, 600);
        const Result result = Check(capture.Text());
        EXPECT_EQ(result.exitCode, c.finding ? 1 : 0) << result.out << result.err;
        EXPECT_EQ(Findings(result.out), c.finding ? 1 : 0) << result.out;
    }
}

// --samplerate beside a capture that gives its own rate (a dump in steps of
// 100 ns, 10 MHz): within one part in a million it is taken, beyond it
// refused with one line before anything is decoded, either way.
TEST_F(WireEdgesTest, TheSampleRateAgreementOneStepEitherSide) {
    Dump();
    struct Case {
        const char *rate;
        bool taken;
    };
    const Case cases[] = {
        {"10000000", true},  {"10000009", true}, {"9999991", true},
        {"10000011", false}, {"9999989", false}, {"10M", true},
    };
    std::string reason;
    const bool missing = SigrokMissing(reason);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        if (c.taken && missing) {
            continue;  // taken, it goes on to the decoder
        }
        const Result result = Run("wire --size 1920x1080 --samplerate " + std::string(c.rate) +
                                  " '" + Path("bus.vcd") + "'");
        if (c.taken) {
            EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
            EXPECT_EQ(Findings(result.out), 0) << result.out;
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("ar0330-sim: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.rate[0] == '9' ? "9.999989 MHz" : "10.00001 MHz"),
                  std::string::npos)
            << result.err;
    }
    if (missing) {
        GTEST_SKIP() << reason << " (the rates taken were not run)";
    }
}

// A transfer belongs to the address of its first message: one begun to
// another device is counted apart whatever it addresses after a repeated
// start, and one begun to the sensor is the sensor's.
TEST_F(WireEdgesTest, ATransferIsOfItsFirstMessagesAddress) {
    const std::string script = StartUpScript();
    struct Case {
        const char *name;
        unsigned first, second;  // the 7-bit addresses of the two messages
        int findings;
    };
    const Case cases[] = {
        {"begun to another device, then the sensor", 0x50, 0x10, 0},
        {"begun to the sensor, then another device", 0x10, 0x50, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        capture.StartUp(script);
        capture.At(400).Register(0x3012, 600);
        Rows rows;
        const std::uint64_t at = 401000;
        rows.Row(at, at, "Start")
            .Byte(at + 10, "Address write", c.first)
            .Byte(at + 100, "Data write", 0x30)
            .Row(at + 195, at + 195, "Start repeat")
            .Byte(at + 200, "Address read", c.second)
            .Byte(at + 290, "Data read", 0x12, "NACK")
            .Row(at + 385, at + 385, "Stop");
        Capture next;
        next.At(400 + kFrameMs).Register(0x3012, 600);
        const Result result = Check(capture.Text() + rows.Text() + next.Text());
        EXPECT_EQ(result.exitCode, c.findings == 0 ? 0 : 1) << result.out << result.err;
        EXPECT_EQ(Findings(result.out), c.findings) << result.out;
        EXPECT_NE(result.out.find(c.first == 0x10 ? "\nother        0 transfers"
                                                  : "\nother        1 transfer "),
                  std::string::npos)
            << result.out;
    }
}

// Each data row has the direction of the message it is in, the one after a
// repeated start included; a row of the other direction is refused with one
// line naming the file and the line.
TEST_F(WireEdgesTest, ADataRowOfTheOtherDirectionIsRefused) {
    struct Case {
        const char *name;
        const char *first;   // "Address write" or "Address read"
        const char *data1;   // its data row
        const char *second;  // after a repeated start; nullptr for none
        const char *data2;
        int badLine;  // 0: taken
    };
    const Case cases[] = {
        {"a write", "Address write", "Data write", nullptr, nullptr, 0},
        {"a read", "Address read", "Data read", nullptr, nullptr, 0},
        {"a read in a write", "Address write", "Data read", nullptr, nullptr, 4},
        {"a write in a read", "Address read", "Data write", nullptr, nullptr, 4},
        {"a write, then a read", "Address write", "Data write", "Address read", "Data read", 0},
        {"a read, then a write", "Address read", "Data read", "Address write", "Data write", 0},
        {"a write, then a write in the read", "Address write", "Data write", "Address read",
         "Data write", 9},
        {"a read, then a read in the write", "Address read", "Data read", "Address write",
         "Data read", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        rows.Row(10, 10, "Start").Byte(20, c.first, 0x10).Byte(110, c.data1, 0x30);
        if (c.second != nullptr) {
            rows.Row(205, 205, "Start repeat").Byte(210, c.second, 0x10).Byte(300, c.data2, 0x12);
        }
        rows.Row(400, 400, "Stop");
        const Result result = Check(rows.Text());
        const std::vector<std::string> own = OwnLines(result.err);
        if (c.badLine == 0) {
            // No start-up in it: a finding, not a refusal.
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_TRUE(own.empty()) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(own.size(), 1u) << result.err;
        EXPECT_EQ(own[0].rfind(
                      "ar0330-sim: " + Path("cap.txt") + ":" + std::to_string(c.badLine) + ": ", 0),
                  0u)
            << own[0];
    }
}

// The start, repeated-start and stop rows may not go back: each is compared
// by the sample where it starts with where the one before it started. A row
// that starts before the one before it is refused, whatever its end; one
// that starts at or after it is taken, though the row before ends later.
TEST_F(WireEdgesTest, TheGoBackCheckComparesWhereEachRowStarts) {
    auto transfer = [](Rows &rows, std::uint64_t start, std::uint64_t startEnd, std::uint64_t stop,
                       std::uint64_t stopEnd) -> Rows & {
        return rows.Row(start, startEnd, "Start")
            .Byte(start + 10, "Address write", 0x10)
            .Byte(start + 100, "Data write", 0x30)
            .Row(stop, stopEnd, "Stop");
    };
    struct Case {
        const char *name;
        std::uint64_t stop1, stop1End, start2, start2End;
        std::uint64_t stop2;
        int badLine;  // 0: taken
    };
    const Case cases[] = {
        {"a start after a stop", 300, 300, 310, 310, 600, 0},
        {"a start on the sample of the stop", 300, 300, 300, 300, 600, 0},
        {"a start inside a stop row that ends later", 300, 320, 310, 310, 600, 0},
        {"a start one sample before the stop", 300, 300, 299, 299, 600, 7},
        {"a start that begins before the stop and ends after it", 300, 300, 299, 330, 600, 7},
        {"a stop inside the start row of its transfer", 300, 300, 310, 900, 600, 0},
        {"a stop one sample before its start", 300, 300, 310, 310, 309, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        transfer(rows, 10, 10, c.stop1, c.stop1End);
        transfer(rows, c.start2, c.start2End, c.stop2, c.stop2);
        const Result result = Check(rows.Text());
        const std::vector<std::string> own = OwnLines(result.err);
        if (c.badLine == 0) {
            EXPECT_EQ(result.exitCode, 1) << result.err;  // no start-up: a finding
            EXPECT_TRUE(own.empty()) << result.err;
            continue;
        }
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(own.size(), 1u) << result.err;
        EXPECT_EQ(own[0].rfind(
                      "ar0330-sim: " + Path("cap.txt") + ":" + std::to_string(c.badLine) + ": ", 0),
                  0u)
            << own[0];
    }
    // A repeated start is held to the start of its transfer the same way.
    for (const auto &[repeat, repeatEnd, taken] :
         {std::tuple<std::uint64_t, std::uint64_t, bool>{10, 10, true},
          {50, 90, true},
          {9, 40, false}}) {
        SCOPED_TRACE(repeat);
        Rows rows;
        rows.Row(10, 60, "Start")
            .Byte(20, "Address write", 0x10)
            .Byte(110, "Data write", 0x30)
            .Row(repeat, repeatEnd, "Start repeat")
            .Byte(210, "Address read", 0x10)
            .Byte(300, "Data read", 0x12, "NACK")
            .Row(400, 400, "Stop");
        const Result result = Check(rows.Text());
        EXPECT_EQ(result.exitCode, taken ? 1 : 2) << result.err;
        if (!taken) {
            const std::vector<std::string> own = OwnLines(result.err);
            ASSERT_EQ(own.size(), 1u) << result.err;
            EXPECT_EQ(own[0].rfind("ar0330-sim: " + Path("cap.txt") + ":6: ", 0), 0u) << own[0];
        }
    }
}

// --- A live check stopped by a signal ------------------------------------------

class WireLiveSignalTest : public WireEdgesTest {
  protected:
    // A stand-in for sigrok-cli: prints the decoder's text of `text`, then
    // runs on, as a decoder of a continuous capture does, until a signal
    // ends it.
    void StandInDecoder(const std::string &text) {
        ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
        WriteText("decoded.txt", text);
        // Once the check has read every byte of the pipe (FIONREAD on it
        // says 0), and so judged every line, it says so in `drained`.
        WriteText("bin/sigrok-cli",
                  "#!/bin/sh\ncat '" + Path("decoded.txt") +
                      "'\nexec perl -e 'while (1) { my $n = pack(\"L\", 0); "
                      "ioctl(STDOUT, 0x541B, $n) or die; last unless unpack(\"L\", $n); "
                      "select(undef, undef, undef, 0.01) } open(my $f, \">\", \"" +
                      Path("drained") + "\"); close $f; sleep 60'\n");
        ASSERT_EQ(chmod(Path("bin/sigrok-cli").c_str(), 0755), 0);
        // A capture the check takes for a dump sampled at 1 MHz.
        WriteText("live.vcd",
                  "$timescale 1 us $end\n$var wire 1 ! SCL $end\n$var wire 1 \" SDA $end\n"
                  "$enddefinitions $end\n#0\n1!\n1\"\n");
    }
    // Runs wire --live in a process group of its own, as a shell runs a
    // pipeline; once its report holds `shown` (its first line where that is
    // empty), sends `stop` to the whole group, as Ctrl-C does, the decoder
    // included. The exit status, -1 for a death by a signal.
    int LiveStoppedBy(int stop, const std::string &shown) {
        const std::string command = "PATH='" + Path("bin") + "':\"$PATH\" exec " +
                                    std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                    "' wire --size 1920x1080 --live '" + Path("live.vcd") + "' >'" +
                                    Path("out") + "' 2>'" + Path("err") + "' </dev/null";
        unlink(Path("out").c_str());
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        // The first line comes once the start-up is placed: every line up to
        // it has been read; a finding once its transfer has been.
        unlink(Path("drained").c_str());
        auto seen = [&] {
            const std::string out = ReadFile(Path("out"));
            return access(Path("drained").c_str(), F_OK) == 0 &&
                   (shown.empty() || out.find(shown) != std::string::npos);
        };
        for (int waited = 0; waited < 60000 && !seen(); waited += 10) {
            const timespec pause{0, 10000000};
            nanosleep(&pause, nullptr);
        }
        EXPECT_TRUE(seen()) << ReadFile(Path("err"));
        kill(-pid, stop);
        int status = 0;
        waitpid(pid, &status, 0);
        kill(-pid, SIGKILL);  // anything of the group still there
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// SIGINT or SIGTERM to the pipeline ends the check with its summary and its
// verdict, 0 or 1; the decoder the signal ended with it is no failure.
TEST_F(WireLiveSignalTest, ALiveCheckStoppedBySignalExitsWithItsVerdict) {
    // Attached after the start-up: the frames alone, which hold (0); or the
    // start-up and frames with one write outside the sync table last (1).
    Capture frames;
    for (int k = 0; k < 40; ++k) {
        frames.At(10 + k * kFrameMs).Register(0x3012, 600).Register(0x300A, 1309);
    }
    Capture startUp;
    startUp.StartUp(StartUpScript());
    for (int k = 0; k < 10; ++k) {
        startUp.At(400 + k * kFrameMs).Register(0x3012, 600).Register(0x300A, 1309);
    }
    startUp.At(400 + 10 * kFrameMs).Register(0x300C, 0x04E0);
    struct Case {
        const char *name;
        std::string text;
        int verdict;
        std::string shown;  // what the report holds before the signal
    };
    const Case cases[] = {
        {"frames that hold", frames.Text(), 0, ""},
        {"a write outside the sync table", startUp.Text(), 1, "not a register of the sync table"}};
    for (const Case &c : cases) {
        for (const int stop : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(stop));
            ASSERT_EQ(std::system(("rm -rf '" + Path("bin") + "'").c_str()), 0);
            StandInDecoder(c.text);
            const int status = LiveStoppedBy(stop, c.shown);
            const std::string out = ReadFile(Path("out"));
            EXPECT_EQ(status, c.verdict) << out << ReadFile(Path("err"));
            EXPECT_EQ(Findings(out), c.verdict) << out;
        }
    }
}

}  // namespace
}  // namespace ar0330::simtest

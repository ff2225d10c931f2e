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

#include "wire_check.h"
#include "wire_decoder.h"
#include "wire_live.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

std::FILE *TextFile(const std::string &text) {
    std::FILE *file = std::tmpfile();
    std::fputs(text.c_str(), file);
    std::rewind(file);
    return file;
}

std::string Contents(std::FILE *file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

TEST(WireSigrok, SniffsTheKindOfCapture) {
    const struct {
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
    EXPECT_FALSE(ParseSigrokShow("Error: no input module found for this file.\n", info, error));
    EXPECT_EQ(error, "sigrok-cli shows no logic channel in the capture");
}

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
        {4e6, 8e6, 0, "sample rate 8000000 Hz asked, but the capture was sampled at 4000000 Hz"},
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
    EXPECT_EQ(std::fgets(line, sizeof line, failing.Out()), nullptr);
    EXPECT_FALSE(failing.Finish(error));
    EXPECT_EQ(error, "sh failed (exit status 3): cannot open x");
}

// The real decoder on a dump of one register write, read as it comes.
TEST(WireSigrok, DecodesADumpThroughSigrok) {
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
    auto bit = [&](int level) {
        vcd += "#" + std::to_string(t + 2) + "\n" + (level ? "1\"" : "0\"") + "\n#" +
               std::to_string(t + 5) + "\n1!\n#" + std::to_string(t + 10) + "\n0!\n";
        t += 10;
    };
    for (unsigned byte : {0x20u, 0x30u, 0x12u, 0x01u, 0x00u}) {
        for (int k = 7; k >= 0; --k) {
            bit(byte >> k & 1);
        }
        bit(0);
    }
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
    EXPECT_TRUE(ReadWireText(
        run.Out(), "bus.vcd", [&seen](const WireTransfer &transfer) { seen.push_back(transfer); },
        error))
        << error;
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

// Decoder rows at 1 MHz, as the decoder prints them.
class Rows {
  public:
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
    e.device = 0x10;
    e.syncRegisters = {0x3012, 0x300A};
    e.frameLengthRegister = 0x300A;
    e.integrationRegister = 0x3012;
    e.analogGainRegister = 0x3060;
    e.lineRate = 30000;
    e.baseFrameLines = 1000;
    e.integrationMargin = 2;
    return e;
}

struct LiveRun {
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
    run.status = CheckLive(expected, 1e6, {in, "live", out, status, terminal}, run.error);
    run.out = Contents(out);
    run.status_line = Contents(status);
    std::fclose(out);
    std::fclose(status);
    return run;
}

Rows Frames(Rows rows, int count, double from) {
    for (int k = 0; k < count; ++k) {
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
        EXPECT_EQ(run.out,
                  "  transfer 26 at sample 500000 (500.0000 ms): 0x300C = 0x04E0 written, not a "
                  "register of the sync table\n"
                  "start-up     2 register writes and 1 pauses expected: 2 in order, 0 differ, 0 "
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
            EXPECT_EQ(run.status_line.substr(run.status_line.size() - 4), "\r\033[K");
        } else {
            EXPECT_EQ(run.status_line, "");  // into a pipe nothing of it
        }
    }
}

TEST(WireLive, AttachedAfterTheStartUpChecksTheFramesAlone) {
    std::FILE *in = TextFile(Frames(Rows(), 10, 1000).Text());
    const LiveRun run = Live(in, false);
    std::fclose(in);
    EXPECT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.out,
              "  at the start of the capture: no start-up, none of its 2 writes: the capture "
              "began after it, the frames are checked alone\n"
              "start-up     2 register writes and 1 pauses expected: not in the capture, which "
              "began after it\n"
              "frames       10 bursts, 20 register writes: 0 outside the sync table, 0 illegal "
              "values, 0 periods off, 0 not acknowledged\n"
              "other        0 transfers to other addresses\nfindings     0\n");
}

TEST(WireLive, BadInputAndNoTransferExitTwo) {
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
              "live: no I2C transfer in the decoder's output (check the channel "
              "names given to the decoder, -P i2c:scl=NAME:sda=NAME)");
    EXPECT_EQ(run.out, "");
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
        while (ioctl(ends[0], FIONREAD, &unread) == 0 && unread > 0) {
            usleep(10000);
        }
        usleep(200000);
        kill(parent, SIGTERM);
        sleep(10);  // the pipe stays open, as a running decoder's
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::FILE *in = fdopen(ends[0], "r");
    const LiveRun run = Live(in, false);
    std::fclose(in);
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

// SPDX-License-Identifier: MIT
// ar0330-sim wire beyond a saved decoder text: live from a pipe fed in
// stages and stopped by a signal, its status line on a terminal; a saved
// capture handed to a decoder on PATH (a stand-in here, so that the
// command's own part is tested without sigrok-cli: its channels, rate and
// failures); the frames of a capture tabled and drawn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"
#include "wire_capture.h"

extern char **environ;

namespace ar0330::simtest {
namespace {

// Frames of 1309 lines at 39270 lines a second, as the AE record of
// 1920x1080 at 30 fps gives them.
constexpr double kFrameMs = 1000.0 * 1309 / 39270;

class WireModesTest : public SimTest {
  protected:
    std::string StartUpScript() { return Run("script --size 1920x1080 --start-up-only").out; }
    // Frames `from` to `to` (excluded), 400 ms after the capture's start;
    // frame `outside` also writes a register outside the sync table.
    static void Frames(Capture &capture, int from, int to, int outside = -1) {
        for (int k = from; k < to; ++k) {
            capture.At(400 + k * kFrameMs).Register(0x3012, 600 + 10 * k).Register(0x300A, 1309);
            if (k == outside) {
                capture.Register(0x300C, 0x04E0);
            }
        }
    }
};

// ar0330-sim wire - --live --samplerate 1M as a child: its standard input a
// pipe, its standard output a file, its standard error a file or a terminal.
class LiveChild {
  public:
    LiveChild(const std::string &out, int errFd) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
        const std::string command =
            std::string("exec ") + AR0330_SIM_EMULATOR + " '" + AR0330_SIM_PATH +
            "' wire - --live --size 1920x1080 --samplerate 1M >'" + out + "'";
        const char *argv[] = {"sh", "-c", command.c_str(), nullptr};
        EXPECT_EQ(
            posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char **>(argv), environ),
            0);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        in_ = ends[1];
    }
    ~LiveChild() {
        if (in_ >= 0) {
            close(in_);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void Feed(const std::string &text) {
        EXPECT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The exit status after `signal`, the input still open as a running
    // decoder's is.
    int Stop(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
};

// Waits until `have` holds, for as long as a slow emulator may need.
template <typename Have>
bool Await(Have have) {
    for (int i = 0; i < 6000 && !have(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return have();
}

TEST_F(WireModesTest, LivePrintsEachFindingAsItComesAndTheSummaryOnASignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const std::string out = Path("live.out");
        const int err = open(Path("live.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        LiveChild child(out, err);
        close(err);
        Capture capture;
        capture.StartUp(StartUpScript());
        Frames(capture, 0, 6, 4);
        child.Feed(capture.Text());
        // The report begins with what it checks, at what rate; the finding
        // is out while the input is still open.
        const std::string first =
            "AR0330 bus capture '-' live at 1 MHz, against image mode 1 (2M 1080p), linear\n"
            "  transfer 56 at sample 534283 (534.2830 ms): 0x300C = 0x04E0 "
            "written, not a register of the sync table\n";
        EXPECT_TRUE(Await([&] { return ReadFile(out) == first; })) << ReadFile(out);
        const std::size_t fed = capture.Text().size();
        Frames(capture, 6, 10, 9);
        child.Feed(capture.Text().substr(fed));
        EXPECT_TRUE(Await([&] { return ReadFile(out).find("transfer 67 ") != std::string::npos; }))
            << ReadFile(out);
        EXPECT_EQ(child.Stop(signal), 1);
        // The last burst is closed by the summary: ten frames.
        EXPECT_EQ(ReadFile(out),
                  first +
                      "  transfer 67 at sample 700950 (700.9500 ms): 0x300C = 0x04E0 written, "
                      "not a register of the sync table\n"
                      "start-up     46 register writes and 5 pauses expected: 46 in order, 0 "
                      "differ, 0 missing, 0 extra, 0 not acknowledged, 0 pauses short\n"
                      "frames       10 bursts, 22 register writes: 2 outside the sync table, 0 "
                      "illegal values, 0 periods off, 0 not acknowledged\n"
                      "other        0 transfers to other addresses\nfindings     2\n");
        // Into a file, no status line: the driver's lines alone.
        const std::string errText = ReadFile(Path("live.err"));
        EXPECT_EQ(errText.find('\r'), std::string::npos) << errText;
        EXPECT_EQ(errText.find("frames "), std::string::npos) << errText;
    }
}

// Attached to a running camera: the frames alone, and said so.
TEST_F(WireModesTest, LiveAttachedAfterTheStartUpSaysSo) {
    Capture capture;
    Frames(capture, 0, 8);
    WriteText("frames.txt", capture.Text());
    const Result result =
        Run("wire --live --size 1920x1080 --samplerate 1M '" + Path("frames.txt") + "'");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("AR0330 bus capture '" + Path("frames.txt") +
                                   "' live at 1 MHz, against image mode 1 (2M 1080p), linear\n"
                                   "  at the start of the capture: no start-up, none of its 46 "
                                   "writes: the capture began after it, the frames are checked "
                                   "alone\n",
                               0),
              0)
        << result.out;
    EXPECT_NE(result.out.find("not in the capture, which began after it\nframes       8 bursts"),
              std::string::npos)
        << result.out;
}

// On a terminal the status line is kept in place and cleared before each
// finding and the summary.
TEST_F(WireModesTest, LiveOnATerminalKeepsAStatusLine) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::string seen;
    auto drain = [&] {
        char buffer[4096];
        pollfd watch{master, POLLIN, 0};
        while (poll(&watch, 1, 0) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return seen;
    };
    const std::string out = Path("live.out");
    LiveChild child(out, slave);
    close(slave);
    Capture capture;
    capture.StartUp(StartUpScript());
    Frames(capture, 0, 6, 4);
    child.Feed(capture.Text());
    EXPECT_TRUE(Await([&] {
        return drain().find("\r\033[Kframes 5, findings 1") != std::string::npos;
    })) << seen;
    EXPECT_EQ(child.Stop(SIGTERM), 1);
    drain();
    EXPECT_NE(seen.find("\r\033[Kframes 4, findings 0\r\033[K"), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\033[K") << seen;  // cleared at the end
    EXPECT_EQ(ReadFile(out).find('\033'), std::string::npos);     // none of it on standard output
    close(master);
}

// A saved capture goes to the decoder on PATH; here a stand-in that records
// its arguments and prints the decoder text it was given.
class SavedCaptureTest : public WireModesTest {
  protected:
    void SetUp() override {
        WireModesTest::SetUp();
        const char *path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        ASSERT_EQ(mkdir(Path("bin").c_str(), 0755), 0);
        // The emulator the program may run under is found there too, for the
        // run with nothing else on PATH.
        const std::string emulator = AR0330_SIM_EMULATOR;
        const std::string name = emulator.substr(0, emulator.find(' '));
        if (!name.empty()) {
            std::FILE *where = popen(("command -v '" + name + "'").c_str(), "r");
            char found[512] = "";
            if (where != nullptr && std::fgets(found, sizeof found, where) != nullptr) {
                found[std::strcspn(found, "\n")] = '\0';
                const std::string link = Path("bin/") + name.substr(name.rfind('/') + 1);
                ASSERT_EQ(symlink(found, link.c_str()), 0) << found;
            }
            if (where != nullptr) {
                pclose(where);
            }
        }
        setenv("PATH", (Path("bin") + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        WireModesTest::TearDown();
    }
    void Decoder(const std::string &body) {
        const std::string name = Path("bin/sigrok-cli");
        std::ofstream(name) << "#!/bin/sh\necho \"$@\" >>'" << Path("args") << "'\n" << body;
        chmod(name.c_str(), 0755);
    }
    // A dump of the names and the timescale given, with no changes.
    void Dump(const char *scl, const char *sda, const char *timescale = "1 us") {
        WriteText("cap.vcd", std::string("$timescale ") + timescale +
                                 " $end\n$scope module bus $end\n$var wire 1 ! " + scl +
                                 " $end\n$var wire 1 \" " + sda +
                                 " $end\n$upscope $end\n$enddefinitions $end\n#0\n1!\n1\"\n");
    }
    std::string oldPath_;
};

TEST_F(SavedCaptureTest, ADumpIsDecodedWithItsChannelsAndRate) {
    Capture capture;
    capture.StartUp(StartUpScript());
    Frames(capture, 0, 4);
    WriteText("decoded.txt", capture.Text());
    Decoder("cat '" + Path("decoded.txt") + "'\n");
    struct Case {
        const char *name;
        const char *scl, *sda;  // in the dump
        std::string options;
        std::string said;  // on standard error
        const char *decoder;
    };
    const Case cases[] = {
        {"SCL and SDA", "SCL", "SDA", "",
         "channels SCL and SDA (the default), at 1 MHz as the capture says", "i2c:scl=SCL:sda=SDA"},
        {"an fx2lafw-class analyser's names", "D0", "D1", "--samplerate 1M",
         "channels D0 and D1 (the default), at 1 MHz as the capture says", "i2c:scl=D0:sda=D1"},
        {"named", "clk", "dat", "--scl clk --sda dat",
         "channels clk and dat (as asked), at 1 MHz as the capture says", "i2c:scl=clk:sda=dat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dump(c.scl, c.sda);
        std::remove(Path("args").c_str());
        const Result result =
            Run("wire --size 1920x1080 " + c.options + " '" + Path("cap.vcd") + "'");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.rfind("AR0330 bus capture '" + Path("cap.vcd") + "' at 1 MHz: ", 0), 0)
            << result.out;
        EXPECT_NE(result.out.find("\nfindings     0\n"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("ar0330-sim: decoding '" + Path("cap.vcd") +
                                  "' with sigrok-cli, " + c.said + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(ReadFile(Path("args")), "-I vcd -i " + Path("cap.vcd") + " -P " + c.decoder +
                                              " -A i2c --protocol-decoder-samplenum\n");
    }
}

TEST_F(SavedCaptureTest, RefusalsGetOneLineAndExitTwo) {
    Decoder("echo 'sr: vcd: cannot parse' >&2\nexit 1\n");
    WriteText("text.txt", "0-0 i2c-1: Start\n");
    struct Case {
        const char *name;
        const char *scl, *sda;
        std::string options;
        std::string error;  // after "ar0330-sim: "; FILE for the dump's path
    };
    const Case cases[] = {
        {"a rate that disagrees with the dump's", "SCL", "SDA", "--samplerate 2M",
         "'FILE': sample rate 2 MHz asked, but the capture was sampled at 1 MHz"},
        {"no default channels", "A", "B", "",
         "'FILE': no channels SCL and SDA, nor D0 and D1, in the capture (it has A, B): name "
         "them with --scl and --sda"},
        {"a channel not in the dump", "SCL", "SDA", "--scl D0",
         "'FILE': no channel 'D0' in the capture (it has SCL, SDA)"},
        {"a decoder that fails", "SCL", "SDA", "",
         "sigrok-cli failed (exit status 1): sr: vcd: cannot parse"},
        {"channels for decoder text", "SCL", "SDA",
         "--sda D1 '" + Path("text.txt") + "' --samplerate 1M",
         "'" + Path("text.txt") +
             "' is decoder output already: --scl and --sda name the channels of a saved capture "
             "(a session file or a VCD)"},
        {"a chart of a live run", "SCL", "SDA", "--live --plot x.svg", "--live excludes --plot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dump(c.scl, c.sda);
        const bool text = c.options.find("text.txt") != std::string::npos;
        const Result result =
            Run("wire --size 1920x1080 " + c.options + (text ? "" : " '" + Path("cap.vcd") + "'"));
        EXPECT_EQ(result.exitCode, 2);
        std::string error = c.error;
        const std::size_t file = error.find("FILE");
        if (file != std::string::npos) {
            error.replace(file, 4, Path("cap.vcd"));
        }
        // The driver's lines may come before it, on standard error too.
        const std::string line = "ar0330-sim: " + error + "\n";
        EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), line.size())),
                  line)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    // No decoder on PATH at all. (A program ar0330-sim runs under, such as
    // valgrind, is looked up on that PATH too: there this case cannot run.)
    if (RunsUnderAnotherProgram()) {
        return;
    }
    std::remove(Path("bin/sigrok-cli").c_str());
    setenv("PATH", Path("bin").c_str(), 1);
    Dump("SCL", "SDA");
    const Result result = Run("wire --size 1920x1080 '" + Path("cap.vcd") + "'");
    setenv("PATH", (Path("bin") + ":" + oldPath_).c_str(), 1);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("ar0330-sim: sigrok-cli not found (install sigrok-cli)\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

// The frames of a small capture as a table and a chart: a burst a row, the
// exposure after it, the findings made in it; on the chart the start-up's
// end and each finding marked.
TEST_F(WireModesTest, TheFramesAreTabledAndDrawn) {
    Capture capture;
    capture.StartUp(StartUpScript());  // a frame length of 1308 lines
    capture.At(400).Register(0x3012, 600).Register(0x3060, 0x0010);
    capture.At(400 + kFrameMs).Register(0x3012, 800).Register(0x305E, 0x0100);
    capture.At(400 + 2 * kFrameMs).Register(0x3012, 1308);  // above 1308 - 2
    capture.At(400 + 3 * kFrameMs).Register(0x3012, 700).Register(0x300C, 0x04E0);
    WriteText("cap.txt", capture.Text());
    const Result result =
        Run("wire --size 1920x1080 --samplerate 1M '" + Path("cap.txt") + "' --csv '" +
            Path("frames.csv") + "' --plot '" + Path("frames.svg") + "'");
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("\nfindings     2\n"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(Path("frames.csv")),
              "frame,time_ms,frame_lines,int_time,again_code,again,dgain,findings,kinds\n"
              "0,400,1308,600,16,2,128,0,\n"
              "1,433.333,1308,800,16,2,256,0,\n"
              "2,466.666,1308,1308,16,2,256,1,1:integration\n"
              "3,500,1308,700,16,2,256,1,2:outside\n");
    const std::string svg = ReadFile(Path("frames.svg"));
    for (const char *trace : {"data-name=\"frame length (0x300A)\"",
                              "data-name=\"integration time (0x3012)\"", "data-name=\"gain\""}) {
        EXPECT_NE(svg.find(trace), std::string::npos) << trace;
    }
    auto count = [&svg](const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos;
             at = svg.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // In both panels; the legend has one of each too.
    EXPECT_EQ(count("stroke=\"#d33\""), 2u * 2 + 1) << svg;
    EXPECT_EQ(count("stroke=\"#2a2\""), 2u + 1) << svg;
    // The title, on one line or wrapped after a comma onto two.
    std::string title;
    const std::string mark = "<text class=\"title\"";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t begin = svg.find('>', at) + 1;
        title += (title.empty() ? "" : " ") + svg.substr(begin, svg.find("</text>", begin) - begin);
    }
    EXPECT_EQ(title, "AR0330 bus capture " + Path("cap.txt") +
                         ", image mode 1 (2M 1080p), linear, 1920x1080 at 30 fps");

    // An output that cannot be written refuses the run before it begins.
    const Result refused = Run("wire --size 1920x1080 --samplerate 1M '" + Path("cap.txt") +
                               "' --csv '" + Path("none/frames.csv") + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("cannot write '" + Path("none/frames.csv") + "'"), std::string::npos)
        << refused.err;
}

// The chart's tick labels, left of the panels then under them, in the order
// drawn: the lines on a linear scale over the range the frame length and the
// integration time take, in whole lines; the time axis as long as the last
// burst's frame, and in seconds for a capture of two seconds or more.
TEST_F(WireModesTest, TheChartsTicksReadAsRoundNumbers) {
    struct Case {
        const char *name;
        Capture capture;
        const char *ticks;
    };
    Case cases[] = {
        // 600 to the 1309 lines of 1920x1080 at 30 fps, which last 33.3 ms.
        {"one burst of half a millisecond", Capture().Register(0x3012, 600),
         "600 800 1000 1200 1400 1x 2x | 0 5 10 15 20 25 30"},
        // 601 lines last 15.3 ms.
        {"lines one apart", Capture().Register(0x300A, 601).Register(0x3012, 600),
         "600 601 1x 2x | 0 2 4 6 8 10 12 14"},
        {"two and a half seconds", Capture().At(2500).Register(0x3012, 600),
         "600 800 1000 1200 1400 1x 2x | 0 0.5 1 1.5 2 2.5"},
    };
    // Labels that are numbers; the axis' own label is words.
    static const std::regex tick("text-anchor=\"(end|middle)\">([0-9.x]+)</text>");
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("cap.txt", c.capture.Text());
        const Result result = Run("wire --size 1920x1080 --samplerate 1M '" + Path("cap.txt") +
                                  "' --plot '" + Path("ticks.svg") + "'");
        ASSERT_EQ(result.exitCode, 1) << result.err;  // no start-up in the capture
        const std::string svg = ReadFile(Path("ticks.svg"));
        std::string left, under;
        for (auto m = std::sregex_iterator(svg.begin(), svg.end(), tick);
             m != std::sregex_iterator(); ++m) {
            std::string &labels = (*m)[1] == "end" ? left : under;
            labels += (labels.empty() ? "" : " ") + (*m)[2].str();
        }
        EXPECT_EQ(left + " | " + under, c.ticks);
    }
}

}  // namespace
}  // namespace ar0330::simtest

// SPDX-License-Identifier: MIT
// Where ar0330-sim writes its outputs, and what it refuses: each kind of path
// through the real program, failed writes and runs stopped by a signal, and
// requests refused whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// The simulator's command line, without redirections.
std::string SimCommand(const std::string &args) {
    return std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH + "' " + args;
}

struct stat Lstat(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t Umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool IsSvg(const std::string &text) {
    return text.rfind("<?xml", 0) == 0 && text.find("</svg>\n") == text.size() - 7;
}

class OutputTest : public SimTest {
  protected:
    // The tone curves as the run writes them, to compare each output with.
    std::string Curves() {
        const Result result = Run("defaults --plot-curves '" + Path("reference.svg") + "'");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string text = ReadFile(Path("reference.svg"));
        EXPECT_TRUE(IsSvg(text));
        unlink(Path("reference.svg").c_str());
        return text;
    }
    // A device node in the test's folder with the numbers of a system one.
    bool MakeDevice(const std::string &name, const char *like) {
        struct stat info {};
        if (geteuid() != 0 || stat(like, &info) != 0) {
            return false;
        }
        return std::system(("mknod '" + Path(name) + "' c " + std::to_string(major(info.st_rdev)) +
                            " " + std::to_string(minor(info.st_rdev)))
                               .c_str()) == 0;
    }
};

TEST_F(OutputTest, NewAndRegularFilesAreReplacedWholeKeepingTheirMode) {
    const std::string curves = Curves();
    WriteText("private.svg", "old\n");
    ASSERT_EQ(chmod(Path("private.svg").c_str(), 0600), 0);
    WriteText("shared.svg", "old\n");
    ASSERT_EQ(chmod(Path("shared.svg").c_str(), 0664), 0);
    struct Case {
        const char *name;
        mode_t mode;
    };
    for (const Case &c :
         {Case{"new.svg", 0666 & ~Umask()}, Case{"private.svg", 0600}, Case{"shared.svg", 0664}}) {
        SCOPED_TRACE(c.name);
        const bool existed = access(Path(c.name).c_str(), F_OK) == 0;
        const ino_t before = existed ? Lstat(Path(c.name)).st_ino : 0;
        const Result result = Run("defaults --plot-curves '" + Path(c.name) + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile(Path(c.name)), curves);
        const struct stat after = Lstat(Path(c.name));
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (existed) {
            EXPECT_NE(after.st_ino, before) << "written in place, not replaced";
        }
    }
    EXPECT_EQ(Entries(dir_),
              (std::vector<std::string>{"err", "new.svg", "out", "private.svg", "shared.svg"}));
}

TEST_F(OutputTest, ASymlinkIsFollowedAndStays) {
    const std::string curves = Curves();
    ASSERT_EQ(std::system(("mkdir '" + Path("links") + "'").c_str()), 0);
    WriteText("target.svg", "old\n");
    ASSERT_EQ(chmod(Path("target.svg").c_str(), 0640), 0);
    struct Case {
        const char *link, *pointsTo, *target;
    };
    // An existing target, a relative link from another folder, a link to a
    // file not made yet, and a link to a link.
    for (const Case &c : {Case{"link.svg", "target.svg", "target.svg"},
                          Case{"links/up.svg", "../target.svg", "target.svg"},
                          Case{"dangling.svg", "made.svg", "made.svg"},
                          Case{"chain.svg", "link.svg", "target.svg"}}) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(symlink(c.pointsTo, Path(c.link).c_str()), 0);
        WriteText("target.svg", "old\n");
        const Result result = Run("defaults --plot-curves '" + Path(c.link) + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(S_ISLNK(Lstat(Path(c.link)).st_mode));
        char text[64] = {};
        ASSERT_GT(readlink(Path(c.link).c_str(), text, sizeof text - 1), 0);
        EXPECT_STREQ(text, c.pointsTo);
        EXPECT_EQ(ReadFile(Path(c.target)), curves);
    }
    EXPECT_EQ(Lstat(Path("target.svg")).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir_),
              (std::vector<std::string>{"chain.svg", "dangling.svg", "err", "link.svg", "links",
                                        "made.svg", "out", "target.svg"}));
    EXPECT_EQ(Entries(Path("links")), std::vector<std::string>{"up.svg"});
}

TEST_F(OutputTest, AFifoIsWrittenInPlaceForItsReader) {
    const std::string curves = Curves();
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    const std::string command = "cat '" + Path("pipe") + "' >'" + Path("got") + "' & " +
                                SimCommand("defaults --plot-curves '" + Path("pipe") + "'") +
                                " >'" + Path("out") + "' 2>&1; status=$?; wait; exit $status";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path("out"));
    EXPECT_EQ(ReadFile(Path("got")), curves);
    EXPECT_TRUE(S_ISFIFO(Lstat(Path("pipe")).st_mode));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "got", "out", "pipe"}));
}

TEST_F(OutputTest, ACharacterDeviceIsWrittenInPlace) {
    if (!MakeDevice("null", "/dev/null")) {
        GTEST_SKIP() << "making a device node needs root";
    }
    const Result result = Run("defaults --plot-curves '" + Path("null") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(S_ISCHR(Lstat(Path("null")).st_mode));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "null", "out"}));
}

// "-" gives standard output to the file alone: the driver's lines and the
// run's own text go to standard error.
TEST_F(OutputTest, DashIsStandardOutput) {
    const std::string curves = Curves();
    Result result = Run("defaults --plot-curves -");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, curves);
    EXPECT_EQ(result.err, "[driver] linear mode\n");

    result = Run("--frames 2 --csv -");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("frame,lux,fps,", 0), 0u) << result.out;
    EXPECT_EQ(LineCount(result.out), 3);
    EXPECT_NE(result.err.find("done: 2 frames"), std::string::npos) << result.err;

    // /dev/stdout is written in place, after what the run printed before it.
    result = Run("defaults --print --plot-curves /dev/stdout");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("[driver] linear mode\nAR0330 defaults for", 0), 0u);
    ASSERT_GT(result.out.size(), curves.size());
    EXPECT_EQ(result.out.substr(result.out.size() - curves.size()), curves);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "out"}));
}

// A write that fails leaves a regular file as it was and nothing beside it:
// a full device, a file too large for the limit on file size, a folder that
// does not exist.
TEST_F(OutputTest, AFailedWriteExitsOneAndLeavesNoTemporary) {
    WriteText("kept.json", "old\n");
    std::vector<std::string> expected = {"err", "kept.json", "out"};
    if (MakeDevice("full", "/dev/full")) {
        const Result result = Run("defaults --json '" + Path("full") + "'");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err,
                  "ar0330-sim: cannot write '" + Path("full") + "': No space left on device\n");
        EXPECT_EQ(result.out, "[driver] linear mode\n");
        expected.push_back("full");
    }
    // Ignored, SIGXFSZ leaves the write to fail with EFBIG.
    const Result limited = Run("defaults --json '" + Path("kept.json") + "'");
    ASSERT_EQ(limited.exitCode, 0);
    const std::string json = ReadFile(Path("kept.json"));
    WriteText("kept.json", "old\n");
    ASSERT_GT(json.size(), 4096u);
    const std::string command = "trap '' XFSZ; ulimit -f 4; " +
                                SimCommand("defaults --json '" + Path("kept.json") + "'") + " >'" +
                                Path("out") + "' 2>'" + Path("err") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << ReadFile(Path("err"));
    EXPECT_EQ(ReadFile(Path("err")),
              "ar0330-sim: cannot write '" + Path("kept.json") + "': File too large\n");
    EXPECT_EQ(ReadFile(Path("kept.json")), "old\n");

    const Result missing = Run("defaults --json '" + Path("no/such/folder.json") + "'");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(LineCount(missing.err), 1);
    EXPECT_NE(missing.err.find("'" + Path("no/such/folder.json") + "'"), std::string::npos);

    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir_), expected);
}

// Every name a file may have is written, the longest too: the temporary's
// name is short and its own. A name with control characters is named on one
// line, escaped.
TEST_F(OutputTest, EveryLegalNameIsWrittenAndAnErrorNamesItOnOneLine) {
    const std::string longest(255, 'c');
    const Result result = Run("defaults --plot-curves '" + Path(longest) + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(IsSvg(ReadFile(Path(longest))));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{longest, "err", "out"}));

    const Result split = Run("defaults --json '" + Path("no\nsuch\t\x1b[2J/d.json") + "'");
    EXPECT_EQ(split.exitCode, 1);
    EXPECT_EQ(split.err, "ar0330-sim: cannot write '" + Path("no\\nsuch\\t\\x1b[2J/d.json") +
                             "': No such file or directory\n");

    // The same for the files a tool reads, missing or bad at a line.
    const std::string input = "in\nput\x1b";
    const std::string shown = Path("in\\nput\\x1b");
    for (const char *tool : {"decode", "compare", "run --script", "wire --samplerate 1M"}) {
        SCOPED_TRACE(tool);
        const Result missing = Run(std::string(tool) + " '" + Path(input) + "'");
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(LineCount(missing.err), 1) << missing.err;
        EXPECT_NE(missing.err.find("'" + shown + "': No such file or directory\n"),
                  std::string::npos)
            << missing.err;
        WriteText(input, "zz\n");
        const Result bad = Run(std::string(tool) + " '" + Path(input) + "'");
        EXPECT_EQ(bad.exitCode, 2);
        const std::size_t at = bad.err.find("ar0330-sim: ");
        ASSERT_NE(at, std::string::npos) << bad.err;
        EXPECT_EQ(bad.err.find('\n', at), bad.err.size() - 1) << bad.err;
        EXPECT_NE(bad.err.find(shown + ":1: ", at), std::string::npos) << bad.err;
        std::remove(Path(input).c_str());
    }
}

// An output that could not be written at the end refuses the run before it
// starts: one line naming the path, exit 1, nothing on standard output and
// none of the other outputs written. A folder that does not exist (also at
// the end of a symlink), a folder in place of a file, a descriptor not open.
TEST_F(OutputTest, AnOutputThatCannotBeWrittenRefusesTheRunFirst) {
    ASSERT_EQ(std::system(("mkdir '" + Path("folder") + "'").c_str()), 0);
    ASSERT_EQ(symlink("missing/target.svg", Path("link.svg").c_str()), 0);
    const std::string ok = "'" + Path("ok") + "'";
    struct Case {
        std::string args;
        std::string bad;  // the path named
    };
    std::vector<Case> cases = {
        {"--frames 2 --csv " + ok + " --plot '" + Path("missing/p.svg") + "'",
         Path("missing/p.svg")},
        {"--frames 2 --vcd '" + Path("missing/b.vcd") + "' --csv " + ok, Path("missing/b.vcd")},
        {"--frames 2 --plot " + ok + " --csv '" + Path("link.svg") + "'", Path("link.svg")},
        {"defaults --print --json " + ok + " --plot-curves '" + Path("folder") + "'",
         Path("folder")},
        {"defaults --print --json '" + Path("missing/d.json") + "' --plot-curves " + ok,
         Path("missing/d.json")},
        {"--frames 2 --csv /dev/fd/57", "/dev/fd/57"},
        // Not how the kernel names descriptor 1: no such file.
        {"--frames 2 --csv /dev/fd/01", "/dev/fd/01"},
        {"--frames 2 --csv /proc/self/fd/+1", "/proc/self/fd/+1"},
    };
    std::vector<std::string> entries = {"err", "folder", "link.svg", "out"};
    if (geteuid() != 0) {
        ASSERT_EQ(std::system(("mkdir -m 555 '" + Path("locked") + "'").c_str()), 0);
        cases.push_back(
            {"defaults --plot-curves '" + Path("locked/c.svg") + "'", Path("locked/c.svg")});
        entries.insert(entries.begin() + 3, "locked");
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("ar0330-sim: cannot write '" + c.bad + "': ", 0), 0u)
            << result.err;
        EXPECT_EQ(Entries(dir_), entries);
        EXPECT_TRUE(Entries(Path("folder")).empty());
    }
}

// The run is stopped while the temporary is being written (a preloaded fsync
// raises the signal): the program dies of that signal, the temporary is gone
// and the file holds its old content. SIGKILL, which no program can catch,
// leaves the temporary, written whole; the next run that writes into the
// folder removes it.
TEST_F(OutputTest, ARunStoppedByASignalLeavesNoTemporary) {
    if (RunsUnderAnotherProgram()) {
        GTEST_SKIP() << "a preloaded library reaches the emulator, not the program";
    }
    const std::string curves = Curves();
    const auto stopped = [this](int signal) {
        WriteText("kept.svg", "old\n");
        const std::string command =
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
            "LD_PRELOAD='" AR0330_FSYNC_SIGNAL_SHIM "' AR0330_SIGNAL_AT_FSYNC=" +
            std::to_string(signal) + " " +
            SimCommand("defaults --plot-curves '" + Path("kept.svg") + "'") + " >'" + Path("out") +
            "' 2>'" + Path("err") + "'";
        const int status = std::system(command.c_str());
        // The shell reports a child killed by a signal as 128 + the signal.
        const bool killed = (WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                            (WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal);
        EXPECT_TRUE(killed) << "status " << status << ": " << ReadFile(Path("err"));
        EXPECT_EQ(ReadFile(Path("kept.svg")), "old\n");
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        stopped(signal);
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "kept.svg", "out"}));
    }
    stopped(SIGKILL);
    const std::vector<std::string> left = Entries(dir_);
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0].rfind(".ar0330-sim.", 0), 0u) << left[0];
    EXPECT_EQ(ReadFile(Path(left[0])), curves);
    const Result result = Run("defaults --plot-curves '" + Path("kept.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(Path("kept.svg")), curves);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "kept.svg", "out"}));
}

// --- Refused requests -------------------------------------------------------

// A request refused is refused whole: nothing on standard output, no file,
// one line on standard error naming what does not go together, exit 2.
TEST_F(OutputTest, RefusedRequestsWriteNothing) {
    WriteText("cap.txt", "0x301A 0x10D8\n");
    struct Case {
        std::string args;
        std::vector<std::string> names;  // in the error line
    };
    const std::string cap = "'" + Path("cap.txt") + "'";
    const std::string file = "'" + Path("file") + "'";
    const Case cases[] = {
        // Frame rates outside the driver's 1 to 30, before anything runs.
        {"script --size 2048x1536 --fps 31", {"--fps: invalid frame rate '31' (1 to 30"}},
        {"--fps 0.5 --frames 2 --csv " + file, {"--fps: invalid frame rate '0.5'"}},
        {"defaults --fps 0.99", {"--fps"}},
        {"readback --fps 30.01", {"--fps"}},
        {"--min-fps 0.5 --frames 2", {"--min-fps"}},
        {"--min-fps 31", {"--min-fps"}},
        // A size the driver refuses once it is asked, for every tool.
        {"script --size 4000x3000", {"4000x3000"}},
        {"readback --size 4000x3000", {"4000x3000"}},
        {"compare --size 4000x3000 " + cap, {"4000x3000"}},
        {"defaults --size 4000x3000 --print --json " + file, {"4000x3000"}},
        {"--size 4000x3000 --frames 2 --plot " + file, {"4000x3000"}},
        // Another tool's options are unknown to this one.
        {"defaults --json " + file + " --plot z.svg --csv z.csv", {"not expected: ", "--plot"}},
        {"readback --script /nonexistent", {"not expected: ", "--script"}},
        {"compare " + cap + " --csv " + file, {"not expected: ", "--csv"}},
        {"compare " + cap + " --plot " + file, {"not expected: ", "--plot"}},
        {"compare " + cap + " --i2c-bus 1", {"not expected: ", "--i2c-bus"}},
        {"defaults --frames 10", {"not expected: ", "--frames"}},
        {"defaults --plot-curves " + file + " --scene const:5", {"not expected: ", "--scene"}},
        {"defaults --json " + file + " --realtime", {"not expected: ", "--realtime"}},
        {"script --trace", {"not expected: ", "--trace"}},
        {"script --min-fps 10", {"not expected: ", "--min-fps"}},
        {"readback --target 100", {"not expected: ", "--target"}},
        {"--i2c-bus 1 --frames 2", {"not expected: ", "--i2c-bus"}},
        {"run --sequence sensor_init_3M_1296p_mipi", {"not expected: ", "--sequence"}},
        {"wire " + cap + " --samplerate 1M --frames 2", {"not expected: ", "--frames"}},
        {"wire " + cap + " --samplerate 1M --vcd " + file, {"not expected: ", "--vcd"}},
        {"wire " + cap + " --samplerate 1M --csv " + file + " --plot " + file,
         {"--csv and --plot both write"}},
        {"--samplerate 1M", {"not expected: ", "--samplerate"}},
        {"--frames 2 --bus-speed 400k", {"--bus-speed requires --vcd"}},
        {"--frames 2 --vcd-fault nack", {"--vcd-fault requires --vcd"}},
        // What would begin after the last frame.
        {"--frames 10 --pixel-detect 10:20", {"--pixel-detect starts after the last of 10 frames"}},
        {"--frames 10 --scene step:5:500@10", {"--scene steps after the last of 10 frames"}},
        // Two tools at once, a second file, an option twice, two outputs to
        // one file.
        {"script --expect", {"not expected: ", "--expect"}},
        {"defaults --compare " + cap, {"not expected: ", "--compare"}},
        {"wire " + cap + " --samplerate 1M --compare " + cap, {"not expected: ", "--compare"}},
        {"wire " + cap + " " + cap + " --samplerate 1M", {"not expected: " + Path("cap.txt")}},
        {"run defaults", {"not expected: ", "defaults"}},
        {"--frames 2 --csv " + file + " --csv z.csv", {"--csv: At Most 1 required but received 2"}},
        {"--frames 2 --csv " + file + " --plot " + file, {"--csv and --plot both write"}},
        {"defaults --json - --plot-curves -",
         {"--json and --plot-curves both write one file: '-' and '-'"}},
        {"--frames 2 --csv " + file + " --vcd " + file, {"--csv and --vcd both write"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("ar0330-sim: ", 0), 0u) << result.err;
        for (const std::string &name : c.names) {
            EXPECT_NE(result.err.find(name), std::string::npos) << name << ": " << result.err;
        }
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"cap.txt", "err", "out"}));
    }
}

// Each tool's help states the range of every value it takes, and the
// overview lists the tools.
TEST_F(OutputTest, HelpStatesEveryRange) {
    struct Case {
        const char *args;
        std::vector<const char *> ranges;
    };
    const Case cases[] = {
        {"run --help",
         {"picture size, up to 2048x1536 or 2304x1296 (default 1920x1080)",
          "frame rate, 1 to 30, up to 6 significant digits (default 30)",
          "down to RATE, at most --fps, before it raises the gain above 2x, 1 to 30",
          "frames to run, 1 to 100000 (default 60)", "1 to 254 (default 118)",
          "above 0 and below 10000000", "FRAME 0 to 1000000", "0 <= A < B <= 1000000",
          "100k or 400k (default 100k) (with --vcd)", "N from 0 (the default) to 1000000",
          "FILE may be \"-\""}},
        {"defaults --help",
         {"up to 2048x1536 or 2304x1296", "frame rate, 1 to 30", "FILE may be \"-\""}},
        {"script --help", {"frame rate, 1 to 30", "0 to 255 (default 0)"}},
        {"readback --help", {"frame rate, 1 to 30", "0 to 255 (default 0)"}},
        {"compare --help", {"frame rate, 1 to 30", "each once", "\"-\" for standard input"}},
        {"wire --help", {"frame rate, 1 to 30", "1 to 1e12 Hz", "(not with --live)"}},
        {"--help", {"run", "defaults", "script", "readback", "compare", "decode", "wire"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        ASSERT_EQ(result.exitCode, 0);
        const std::string help = Flowed(result.out);
        for (const char *range : c.ranges) {
            EXPECT_NE(help.find(range), std::string::npos) << range;
        }
    }
}

// What combines is served whole: the three tuning outputs in one run, and
// both frame-loop outputs.
TEST_F(OutputTest, OneRunWritesEveryOutputAskedOfIt) {
    Result result = Run("defaults --print --json '" + Path("d.json") + "' --plot-curves '" +
                        Path("c.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("AR0330 defaults for 1920x1080 at 30 fps, linear"),
              std::string::npos);
    EXPECT_EQ(ReadFile(Path("d.json")).rfind("{\n  \"schema\": \"ar0330-defaults/1\"", 0), 0u);
    EXPECT_TRUE(IsSvg(ReadFile(Path("c.svg"))));

    result = Run("--frames 3 --csv '" + Path("r.csv") + "' --plot '" + Path("p.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(LineCount(ReadFile(Path("r.csv"))), 4);
    EXPECT_TRUE(IsSvg(ReadFile(Path("p.svg"))));
}

}  // namespace

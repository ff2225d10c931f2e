// SPDX-License-Identifier: MIT
// ar0330-sim on a simulated bus that fails every write: the state file it
// saves the sensor in lies in a folder that does not exist, or on a full
// disk. The driver prints its message and carries on; the simulator counts
// the failures and exits 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// The lines of the simulator's own on standard error (the simulated bus
// speaks for itself behind another name).
std::vector<std::string> SimulatorLines(const std::string &err) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = err.substr(start, end - start);
        if (line.rfind("ar0330-sim: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool EndsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class BusFailureTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        UseState(Path("missing/desk.state"));
    }
    void TearDown() override {
        unsetenv("AR0330_SIM_STATE");
        unsetenv("AR0330_SIM_CHIP_VERSION");
        SimTest::TearDown();
    }
    static void UseState(const std::string &path) { setenv("AR0330_SIM_STATE", path.c_str(), 1); }
};

// The run is shown as it went, each failed write counted, and then said to
// have failed, its outputs left unwritten; a state file that saves runs the
// same request cleanly.
TEST_F(BusFailureTest, ACameraRunCountsTheFailedWritesAndExitsOne) {
    WriteText("script.txt", "0x30700002\n0xFFFF0000\n");
    const std::string args =
        "--frames 2 --script '" + Path("script.txt") + "' --csv '" + Path("run.csv") + "'";
    const Result failed = Run(args);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.out.find("[driver] I2C_WRITE error!\n"), std::string::npos);
    EXPECT_NE(failed.out.find("  start-up     46 register writes (46 failed), 5 pauses"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("script.txt: 2 words, 1 register writes (1 failed)"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("\ndone: 2 frames"), std::string::npos) << failed.out;
    EXPECT_NE(access(Path("run.csv").c_str(), F_OK), 0) << "a failed run committed its CSV";
    const std::vector<std::string> lines = SimulatorLines(failed.err);
    ASSERT_EQ(lines.size(), 1u) << failed.err;
    EXPECT_EQ(lines[0].rfind("ar0330-sim: the simulated bus failed ", 0), 0u) << lines[0];
    EXPECT_TRUE(EndsWith(lines[0], " writes of the run")) << lines[0];
    EXPECT_TRUE(EndsWith(failed.err, lines[0] + "\n")) << "not the last line: " << failed.err;

    UseState(Path("desk.state"));
    const Result saved = Run(args);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(LineCount(ReadFile(Path("run.csv"))), 3);
    EXPECT_NE(saved.out.find("  start-up     46 register writes (0 failed), 5 pauses"),
              std::string::npos)
        << saved.out;
    EXPECT_EQ(saved.err, "");
}

// The tools that judge a board or write for one rest on the simulated run:
// where it went wrong, they print nothing on standard output and one line on
// standard error. compare and wire give no verdict (2); the scripts fail (1).
// The simulated bus's own lines stand behind another name.
struct FailedReference {
    std::string args;
    int exitCode;
    bool firstFrame;  // the run reaches the host's first frame
};

std::vector<FailedReference> ReferenceTools(const std::string &capture, const std::string &wire) {
    return {
        {"script", 1, true},
        {"readback", 1, true},
        {"script --start-up-only", 1, false},
        {"compare '" + capture + "'", 2, true},
        {"compare '" + capture + "' --start-up-only", 2, false},
        {"wire '" + wire + "' --samplerate 1M", 2, false},
    };
}

TEST_F(BusFailureTest, AStartUpTheSensorRefusedGivesNoVerdictAndNoScript) {
    WriteText("cap.txt", "0x301A 0x10D8\n");
    WriteText("wire.txt", "");
    for (const FailedReference &c : ReferenceTools(Path("cap.txt"), Path("wire.txt"))) {
        SCOPED_TRACE(c.args);
        const std::string line =
            c.firstFrame ? "the simulated bus failed 50 of 50 writes of the start-up and the "
                           "first frame"
                         : "the simulated bus failed 46 of 46 writes of the start-up";
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(SimulatorLines(result.err), std::vector<std::string>{"ar0330-sim: " + line});
        EXPECT_TRUE(EndsWith(result.err, "ar0330-sim: " + line + "\n")) << result.err;
    }
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"cap.txt", "err", "out", "wire.txt"}));
}

// A state file that does not read (the zeros a power loss leaves) keeps the
// bus from opening: the bus names the file, and the tool's one line says
// that the start-up could not open the bus, before any first frame tries it.
TEST_F(BusFailureTest, AStartUpThatCannotOpenTheBusGivesNoVerdictAndNoScript) {
    WriteText("zero.state", std::string(16, '\0'));
    UseState(Path("zero.state"));
    WriteText("cap.txt", "0x301A 0x10D8\n");
    WriteText("wire.txt", "");
    for (const FailedReference &c : ReferenceTools(Path("cap.txt"), Path("wire.txt"))) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(SimulatorLines(result.err),
                  std::vector<std::string>{
                      "ar0330-sim: the driver's start-up cannot open /dev/i2c-0: Input/output "
                      "error"});
        EXPECT_EQ(LineCount(result.err), 2) << result.err;
    }
}

// A platform that cannot come up (a chip version that does not read) runs
// no start-up at all: the one line says why, and nothing else is printed.
// The camera session shows the run as it goes and fails at its end; the
// tools that never start the sensor are untouched by it.
TEST_F(BusFailureTest, ABusThatCannotComeUpGivesNoVerdictAndNoScript) {
    unsetenv("AR0330_SIM_STATE");
    setenv("AR0330_SIM_CHIP_VERSION", "9", 1);
    WriteText("cap.txt", "0x301A 0x10D8\n");
    WriteText("wire.txt", "");
    const std::string line =
        "ar0330-sim: the simulated bus did not come up: AR0330_SIM_CHIP_VERSION=9: not 0x and "
        "four hex digits\n";
    for (const FailedReference &c : ReferenceTools(Path("cap.txt"), Path("wire.txt"))) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, line);
    }
    const Result session = Run("--frames 1");
    EXPECT_EQ(session.exitCode, 1);
    EXPECT_NE(session.out.find("[driver] Open /dev/i2c-0 error!"), std::string::npos)
        << session.out;
    EXPECT_NE(session.err.find("ar0330 simulated bus: AR0330_SIM_CHIP_VERSION=9"),
              std::string::npos)
        << session.err;
    for (const std::string &args : {std::string("defaults"), "decode '" + Path("cap.txt") + "'"}) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
    }
    // A good chip version changes nothing: the start-up takes.
    setenv("AR0330_SIM_CHIP_VERSION", "0x2604", 1);
    EXPECT_EQ(Run("script").exitCode, 0);
    unsetenv("AR0330_SIM_CHIP_VERSION");
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"cap.txt", "err", "out", "wire.txt"}));
}

// The state file on a full disk (a preloaded fsync fails with ENOSPC, the
// last step of every save): the bus says so once, however many writes fail
// and whatever the tool reads back between them, and the simulator's own line
// closes the run. Nothing is left of the saves.
TEST_F(BusFailureTest, AFullDiskIsSaidOnceAndTheRunFails) {
    if (RunsUnderAnotherProgram()) {
        GTEST_SKIP() << "a preloaded library reaches the emulator, not the program";
    }
    const std::string state = Path("desk.state");
    UseState(state);
    WriteText("cap.txt", "0x301A 0x10D8\n");
    const std::string busLine =
        "ar0330 simulated bus: cannot save " + state + ": No space left on device";
    const std::string withFrame =
        "ar0330-sim: the simulated bus failed 50 of 50 writes of the start-up and the first frame";
    struct Case {
        std::string args;
        std::string toolLine;
        int exitCode;
    };
    const Case cases[] = {
        {"--frames 2", "ar0330-sim: the simulated bus failed 50 of 50 writes of the run", 1},
        {"script", withFrame, 1},
        {"readback", withFrame, 1},
        {"compare '" + Path("cap.txt") + "'", withFrame, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string command =
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
            "LD_PRELOAD='" AR0330_FSYNC_SIGNAL_SHIM "' AR0330_FAIL_FSYNC=28 " +
            std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH + "' " + c.args + " >'" +
            Path("out") + "' 2>'" + Path("err") + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
        // The driver's own lines aside, where the tool sends them there.
        std::string err;
        const std::string all = ReadFile(Path("err"));
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
            if (all.compare(start, 9, "[driver] ") != 0) {
                err += all.substr(start, end + 1 - start);
            }
        }
        EXPECT_EQ(LineCount(err), 2) << all;
        EXPECT_EQ(err, busLine + "\n" + c.toolLine + "\n");
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"cap.txt", "err", "out"}));
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// A run's outputs are one set, through the real program: names that reach
// one file, or a file the run reads, are refused with both names before
// anything is written; the set is committed together, so that a run stopped
// by a signal leaves either every old file or every new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

class OutputSetTest : public SimTest {
  protected:
    void TearDown() override {
        unsetenv("AR0330_SIM_STATE");
        SimTest::TearDown();
    }
    void MakeFolder(const std::string &name) {
        ASSERT_EQ(std::system(("mkdir '" + Path(name) + "'").c_str()), 0);
    }
    // Starts the simulator with its streams to files of the folder; its pid.
    pid_t Start(const std::string &args) {
        const std::string command = "exec " + std::string(AR0330_SIM_EMULATOR) + " '" +
                                    AR0330_SIM_PATH + "' " + args + " >'" + Path("out") + "' 2>'" +
                                    Path("err") + "' </dev/null";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid;
    }
};

// Every way two names reach one file, and every input an output could
// overwrite: exit 2, one line naming both, nothing written, the old file
// whole.
TEST_F(OutputSetTest, NamesThatReachOneFileOrAnInputAreRefusedWithBoth) {
    MakeFolder("real");
    ASSERT_EQ(symlink("real", Path("linked").c_str()), 0);
    WriteText("out.csv", "old\n");
    ASSERT_EQ(link(Path("out.csv").c_str(), Path("hard.csv").c_str()), 0);
    ASSERT_EQ(symlink("out.csv", Path("alias.csv").c_str()), 0);
    WriteText("script.txt", "0xFFFF0000\n");
    ASSERT_EQ(symlink("script.txt", Path("script-alias.txt").c_str()), 0);
    WriteText("cap.txt", "0x301A 0x10D8\n");
    WriteText("desk.state", "");
    WriteText("out", "");
    WriteText("err", "");
    const std::vector<std::string> before = Entries(dir_);
    const std::string d = dir_;
    struct Case {
        std::string args;
        std::string first, second;  // the two names in the error line
        const char *state = nullptr;
    };
    const Case cases[] = {
        // Two outputs, by every kind of alias, existing or not yet made.
        {"--csv out.csv --plot ./out.csv", "'out.csv'", "'./out.csv'"},
        {"--csv out.csv --plot " + d + "/out.csv", "'out.csv'", "'" + d + "/out.csv'"},
        {"--csv out.csv --plot real/../out.csv", "'out.csv'", "'real/../out.csv'"},
        {"--csv out.csv --plot alias.csv", "'out.csv'", "'alias.csv'"},
        {"--csv out.csv --plot hard.csv", "'out.csv'", "'hard.csv'"},
        {"--csv new.csv --plot ./new.csv", "'new.csv'", "'./new.csv'"},
        {"--csv real/new.csv --plot linked/new.csv", "'real/new.csv'", "'linked/new.csv'"},
        {"--csv real/../new.csv --plot new.csv", "'real/../new.csv'", "'new.csv'"},
        {"--csv ./v.vcd --vcd v.vcd", "'./v.vcd'", "'v.vcd'"},
        {"--csv - --plot /dev/stdout", "'-'", "'/dev/stdout'"},
        {"--csv /dev/fd/1 --plot /proc/self/fd/1", "'/dev/fd/1'", "'/proc/self/fd/1'"},
        {"defaults --json j.json --plot-curves ./j.json", "'j.json'", "'./j.json'"},
        // An output over an input of the same run.
        {"--script script.txt --csv script.txt", "'script.txt'", "the script file 'script.txt'"},
        {"--script script.txt --csv script-alias.txt", "'script-alias.txt'",
         "the script file 'script.txt'"},
        {"--script - --csv ./script.txt <script.txt", "'./script.txt'", "the script file '-'"},
        {"--csv desk.state --frames 2", "'desk.state'", "the state file", "desk.state"},
        {"--plot ./desk.state --frames 2", "'./desk.state'", "the state file", "desk.state"},
        {"defaults --json desk.state", "'desk.state'", "the state file", "desk.state"},
        // Or over the file the program's own text goes to all along.
        {"--frames 2 --csv ./out", "'./out'", "would overwrite standard output"},
        {"defaults --json err", "'err'", "would overwrite standard error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        if (c.state != nullptr) {
            setenv("AR0330_SIM_STATE", Path(c.state).c_str(), 1);
        }
        const std::string command = "cd '" + dir_ + "' && " + std::string(AR0330_SIM_EMULATOR) +
                                    " '" + AR0330_SIM_PATH + "' " + c.args + " >'" + Path("out") +
                                    "' 2>'" + Path("err") + "'";
        const int status = std::system(command.c_str());
        unsetenv("AR0330_SIM_STATE");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        const std::string err = ReadFile(Path("err"));
        EXPECT_EQ(LineCount(err), 1) << err;
        EXPECT_EQ(err.rfind("ar0330-sim: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.first), std::string::npos) << err;
        EXPECT_NE(err.find(c.second), std::string::npos) << err;
        EXPECT_EQ(ReadFile(Path("out")), "");
        EXPECT_EQ(ReadFile(Path("out.csv")), "old\n");
        EXPECT_EQ(ReadFile(Path("script.txt")), "0xFFFF0000\n");
        EXPECT_EQ(ReadFile(Path("desk.state")), "");
        EXPECT_EQ(Entries(dir_), before);
        EXPECT_TRUE(Entries(Path("real")).empty());
    }
}

// What is not one file is served: two names for the null device, and names
// of the longest length beside each other.
TEST_F(OutputSetTest, DistinctFilesAreWrittenTogether) {
    Result result = Run("--frames 2 --csv /dev/null --plot /dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Standard input is the script, standard output the CSV alone.
    WriteText("script.txt", "0xFFFF0000\n");
    const std::string command = std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                "' --frames 2 --script - --csv - <'" + Path("script.txt") + "' >'" +
                                Path("out") + "' 2>'" + Path("err") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(Path("err"));
    EXPECT_EQ(LineCount(ReadFile(Path("out"))), 3);
    EXPECT_NE(ReadFile(Path("err")).find("script       -: 1 words"), std::string::npos)
        << ReadFile(Path("err"));
    unlink(Path("script.txt").c_str());
    const std::string csv(255, 'c'), svg(254, 's');
    result = Run("--frames 2 --csv '" + Path(csv) + "' --plot '" + Path(svg) + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(LineCount(ReadFile(Path(csv))), 3);
    EXPECT_NE(ReadFile(Path(svg)).find("</svg>"), std::string::npos);
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{csv, "err", "out", svg}));
}

// Runs stopped by SIGTERM at any moment, the commit included: each leaves
// both outputs old or both new, and no temporary.
TEST_F(OutputSetTest, ARunStoppedByASignalNeverLeavesAMixedSet) {
    const std::string args =
        "--frames 400 --csv '" + Path("x.csv") + "' --plot '" + Path("x.svg") + "'";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(args).exitCode, 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string csv = ReadFile(Path("x.csv"));
    const std::string svg = ReadFile(Path("x.svg"));
    ASSERT_FALSE(csv.empty());
    ASSERT_FALSE(svg.empty());

    std::mt19937 random(25);
    const long span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    int oldSets = 0, newSets = 0;
    // The loop is about when the signal lands, not about memory: under a
    // program ar0330-sim runs in (valgrind, qemu), which slows every run many
    // times over, a few runs serve.
    const int runs = RunsUnderAnotherProgram() ? 6 : 40;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        WriteText("x.csv", "old csv\n");
        WriteText("x.svg", "old svg\n");
        const pid_t pid = Start(args);
        ASSERT_GT(pid, 0);
        // Anywhere from half way through a run to well past its end, so
        // that a loaded machine still lands some on either side.
        const long wait = std::uniform_int_distribution<long>(span / 2, span * 2)(random);
        const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string nowCsv = ReadFile(Path("x.csv"));
        const std::string nowSvg = ReadFile(Path("x.svg"));
        const bool old = nowCsv == "old csv\n" && nowSvg == "old svg\n";
        const bool made = nowCsv == csv && nowSvg == svg;
        EXPECT_TRUE(old || made) << "a mixed set: csv " << (nowCsv == csv ? "new" : "old")
                                 << ", svg " << (nowSvg == svg ? "new" : "old");
        oldSets += old;
        newSets += made;
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "out", "x.csv", "x.svg"}));
    }
    RecordProperty("old_sets", oldSets);
    RecordProperty("new_sets", newSets);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A run's outputs are one set, through the real program: names that reach
// one file, or a file the run reads, are refused with both names before
// anything is written; the set is committed together, so that a run stopped
// by a signal leaves either every old file or every new one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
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

// A temporary's name: the prefix, its writer's pid, a dot and six characters
// of mkstemp's. The pid, or "" for a name that is not a temporary's.
std::string WriterOf(const std::string &name) {
    const std::string prefix = ".ar0330-sim.";
    const std::size_t dot = name.find('.', prefix.size());
    if (name.rfind(prefix, 0) != 0 || dot == std::string::npos || dot == prefix.size() ||
        name.find_first_not_of("0123456789", prefix.size()) != dot || name.size() != dot + 7) {
        return "";
    }
    return name.substr(prefix.size(), dot - prefix.size());
}

// Runs stopped at any moment, the commit included. SIGTERM leaves both
// outputs old or both new, and no temporary. SIGKILL, which nothing catches,
// leaves each file whole, old or new, and may leave the temporaries it was
// writing: only those, each a start of the file it was to become, and never
// past the next run that writes into the folder, so the folder never holds
// the leftovers of two runs. A run that finishes leaves its outputs alone.
TEST_F(OutputSetTest, ARunStoppedByASignalLeavesWholeFilesAndNoLastingTemporaries) {
    const std::vector<std::string> names = {"x.csv", "x.svg", "x.vcd"};
    const std::string args = "--frames 400 --csv '" + Path(names[0]) + "' --plot '" +
                             Path(names[1]) + "' --vcd '" + Path(names[2]) + "'";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(args).exitCode, 0);
    const auto took = std::chrono::steady_clock::now() - started;
    std::vector<std::string> made, old;
    for (const std::string &name : names) {
        made.push_back(ReadFile(Path(name)));
        ASSERT_FALSE(made.back().empty()) << name;
        old.push_back("old " + name + "\n");
    }
    const std::vector<std::string> outputs = {"err", "out", "x.csv", "x.svg", "x.vcd"};

    std::mt19937 random(25);
    const long span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    // The loop is about when the signal lands, not about memory: under a
    // program ar0330-sim runs in (valgrind, qemu), which slows every run many
    // times over, a few runs serve.
    const int runs = RunsUnderAnotherProgram() ? 6 : 40;
    for (const int signal : {SIGTERM, SIGKILL}) {
        int oldSets = 0, newSets = 0, mixedSets = 0, leftovers = 0;
        for (int run = 0; run < runs; ++run) {
            SCOPED_TRACE("signal " + std::to_string(signal) + ", run " + std::to_string(run));
            for (std::size_t i = 0; i < names.size(); ++i) {
                WriteText(names[i], old[i]);
            }
            const pid_t pid = Start(args);
            ASSERT_GT(pid, 0);
            // Anywhere from half way through a run to well past its end, so
            // that a loaded machine still lands some on either side.
            const long wait = std::uniform_int_distribution<long>(span / 2, span * 2)(random);
            const timespec pause{wait / 1000000, (wait % 1000000) * 1000};
            nanosleep(&pause, nullptr);
            kill(pid, signal);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            std::size_t fresh = 0;
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string now = ReadFile(Path(names[i]));
                EXPECT_TRUE(now == old[i] || now == made[i]) << names[i] << " is torn";
                fresh += now == made[i];
            }
            if (signal == SIGTERM) {
                EXPECT_TRUE(fresh == 0 || fresh == names.size()) << fresh << " of 3 new";
            }
            oldSets += fresh == 0;
            newSets += fresh == names.size();
            mixedSets += fresh != 0 && fresh != names.size();
            std::set<std::string> writers;
            for (const std::string &entry : Entries(dir_)) {
                if (std::find(outputs.begin(), outputs.end(), entry) != outputs.end()) {
                    continue;
                }
                const std::string writer = WriterOf(entry);
                ASSERT_FALSE(writer.empty()) << "not a temporary: " << entry;
                EXPECT_EQ(signal, SIGKILL) << entry << " left by SIGTERM";
                const std::string text = ReadFile(Path(entry));
                EXPECT_TRUE(std::any_of(
                    made.begin(), made.end(),
                    [&text](const std::string &m) { return m.compare(0, text.size(), text) == 0; }))
                    << entry << " is no start of an output";
                writers.insert(writer);
                ++leftovers;
            }
            EXPECT_LE(writers.size(), 1u) << "the temporaries of two runs";
        }
        ASSERT_EQ(Run(args).exitCode, 0);
        EXPECT_EQ(Entries(dir_), outputs);
        const std::string name = signal == SIGKILL ? "sigkill_" : "sigterm_";
        RecordProperty(name + "old_sets", oldSets);
        RecordProperty(name + "new_sets", newSets);
        RecordProperty(name + "mixed_sets", mixedSets);
        RecordProperty(name + "temporaries_left", leftovers);
    }
}

// The temporaries a run removes beside its outputs are those of dead
// writers: regular files of a temporary's name that no living process holds
// locked, whatever their pid says (it may be alive again, as another
// program). A writer's own lock keeps its file; names that are not a
// temporary's, other kinds of file, other folders, and every folder of a run
// refused before it starts, are left alone.
TEST_F(OutputSetTest, OnlyTheTemporariesOfDeadWritersAreRemoved) {
    for (const char *folder : {"a", "b", "elsewhere"}) {
        MakeFolder(folder);
    }
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".ar0330-sim." + std::to_string(gone) + ".";
    const std::string alive = ".ar0330-sim." + std::to_string(getpid()) + ".";
    enum Kind { kFile, kLocked, kLink, kFifo, kFolder };
    struct Planted {
        std::string name;
        Kind kind;
        bool removed;
    };
    const Planted planted[] = {
        {"a/" + dead + "Ab3xYz", kFile, true},
        {"a/" + alive + "Ab3xYz", kFile, true},  // unlocked: its pid was taken again
        {"b/" + dead + "000000", kFile, true},
        {"a/" + alive + "Locked", kLocked, false},
        {"elsewhere/" + dead + "Ab3xYz", kFile, false},
        {"a/" + dead + "Link00", kLink, false},
        {"a/" + dead + "Fifo00", kFifo, false},
        {"a/" + dead + "Dir000", kFolder, false},
        {"a/.ar0330-sim.Ab3xYz", kFile, false},
        {"a/" + dead + "Ab3xY", kFile, false},
        {"a/" + dead + "Ab3xYz7", kFile, false},
        {"a/" + dead + "Ab-xYz", kFile, false},
        {"a/" + dead + "Ab3xYz.bak", kFile, false},
        {"a/.ar0330-sim..Ab3xYz", kFile, false},
        {"a/.ar0330-sim.1x.Ab3xYz", kFile, false},
        {"a/ar0330-sim." + std::to_string(gone) + ".Ab3xYz", kFile, false},
        {"a/.ar0330-state." + std::to_string(gone) + ".0.tmp", kFile, false},
    };
    WriteText("a/target", "target\n");
    int lock = -1;
    for (const Planted &p : planted) {
        switch (p.kind) {
            case kFile:
                WriteText(p.name, "left\n");
                break;
            case kLocked:
                WriteText(p.name, "left\n");
                lock = open(Path(p.name).c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(lock, LOCK_EX), 0);
                break;
            case kLink:
                ASSERT_EQ(symlink("target", Path(p.name).c_str()), 0);
                break;
            case kFifo:
                ASSERT_EQ(mkfifo(Path(p.name).c_str(), 0644), 0);
                break;
            case kFolder:
                MakeFolder(p.name);
                break;
        }
    }
    const auto check = [&](bool swept) {
        for (const Planted &p : planted) {
            struct stat info {};
            const bool there = lstat(Path(p.name).c_str(), &info) == 0;
            EXPECT_EQ(there, !(swept && p.removed)) << p.name;
        }
        EXPECT_EQ(ReadFile(Path("a/target")), "target\n");
    };
    // Refused at the check: nothing is touched, in either folder.
    const std::string outputs = "--csv '" + Path("a/x.csv") + "' --plot '" + Path("b/x.svg") + "'";
    EXPECT_EQ(Run("--frames 2 " + outputs + " --vcd '" + Path("missing/x.vcd") + "'").exitCode, 1);
    check(false);
    EXPECT_EQ(Run("--frames 0 " + outputs).exitCode, 2);
    check(false);
    const Result result = Run("--frames 2 " + outputs);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    check(true);
    EXPECT_EQ(ReadFile(Path("a/" + alive + "Locked")), "left\n");
    close(lock);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A run's outputs at their edges, through the real program: the mode of a new
// file under each umask, a standard output that fails at any write or at the
// last (a pipe whose reader goes, a file at the limit on file size), and a
// signal that lands between the renames of the commit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// How a run ended: its exit status, or the signal it died of.
struct Ending {
    int exitCode = -1;
    int signal = 0;
};

Ending EndingOf(int status) {
    Ending ending;
    if (WIFEXITED(status)) {
        ending.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        ending.signal = WTERMSIG(status);
    }
    return ending;
}

mode_t ModeOf(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The program's own lines on standard error, not the driver's.
int OwnLines(const std::string &err) {
    int own = 0;
    for (std::size_t at = 0; at < err.size();) {
        own += err.compare(at, 12, "ar0330-sim: ") == 0 ? 1 : 0;
        const std::size_t end = err.find('\n', at);
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return own;
}

class OutputEdgesTest : public SimTest {
  protected:
    // ar0330-sim ARGS run in the folder by sh, after `setup` (shell words).
    Result RunAfter(const std::string &setup, const std::string &args) {
        const std::string command = "cd '" + dir_ + "' && " + setup + " && exec " +
                                    std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                    "' " + args + " >'" + Path("out") + "' 2>'" + Path("err") +
                                    "' </dev/null";
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(Path("out"));
        result.err = ReadFile(Path("err"));
        return result;
    }
    // Writes "old\n" to each of `names`.
    void Old(const std::vector<std::string> &names) {
        for (const std::string &name : names) {
            WriteText(name, "old\n");
        }
    }
};

// A new output gets the mode a plain create gives under the caller's umask,
// every output of the run alike; a file that exists keeps its own mode,
// whatever the umask.
TEST_F(OutputEdgesTest, ANewOutputsModeFollowsTheUmask) {
    const char *args = "--frames 2 --csv new.csv --plot new.svg --vcd new.vcd";
    for (const mode_t mask : {0000, 0002, 0022, 0027, 0077, 0777}) {
        SCOPED_TRACE(mask);
        for (const char *name : {"new.csv", "new.svg", "new.vcd"}) {
            unlink(Path(name).c_str());
        }
        char setup[16];
        std::snprintf(setup, sizeof setup, "umask %03o", static_cast<unsigned>(mask));
        const Result result = RunAfter(setup, args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        for (const char *name : {"new.csv", "new.svg", "new.vcd"}) {
            EXPECT_EQ(ModeOf(Path(name)), 0666u & ~mask) << name;
        }
    }
    EXPECT_EQ(Entries(dir_),
              (std::vector<std::string>{"err", "new.csv", "new.svg", "new.vcd", "out"}));

    // Modes the umask would not give, kept through a replacement.
    struct Case {
        mode_t mask;
        mode_t mode;
    };
    for (const Case &c : {Case{0027, 0604}, Case{0077, 0666}, Case{0000, 0600}, Case{0022, 0620}}) {
        SCOPED_TRACE(c.mode);
        Old({"new.csv", "new.svg"});
        ASSERT_EQ(chmod(Path("new.csv").c_str(), c.mode), 0);
        ASSERT_EQ(chmod(Path("new.svg").c_str(), c.mode), 0);
        char setup[16];
        std::snprintf(setup, sizeof setup, "umask %03o", static_cast<unsigned>(c.mask));
        const Result result = RunAfter(setup, "defaults --json new.csv --plot-curves new.svg");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(ReadFile(Path("new.csv")), "old\n");
        EXPECT_EQ(ModeOf(Path("new.csv")), c.mode);
        EXPECT_EQ(ModeOf(Path("new.svg")), c.mode);
    }
}

// --- A standard output that fails ------------------------------------------------

// Where standard output goes for one run.
struct Into {
    enum class Kind { kPipe, kLimitedFile } kind;
    // kPipe: the bytes the reader takes before it goes; kLimitedFile: the
    // limit on file size, in bytes.
    long bytes;
    bool signalIgnored;  // SIGPIPE or SIGXFSZ, as a shell's trap '' leaves it
};

class FailingStandardOutputTest : public OutputEdgesTest {
  protected:
    // Runs ar0330-sim ARGS in the folder with standard output as `into`
    // says and standard error to "err".
    Ending RunInto(const std::string &args, const Into &into) {
        int ends[2] = {-1, -1};
        if (into.kind == Into::Kind::kPipe) {
            EXPECT_EQ(pipe(ends), 0);
            // The smallest pipe, so that a reader that goes makes the next
            // write fail, not fill a buffer.
            EXPECT_GE(fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
        }
        const std::string command = "cd '" + dir_ + "' && exec " +
                                    std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                    "' " + args + " </dev/null";
        const std::string stdoutPath = Path("stdout.txt");
        const std::string errPath = Path("err");
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            if (into.kind == Into::Kind::kPipe) {
                close(ends[0]);
                dup2(ends[1], STDOUT_FILENO);
                close(ends[1]);
                signal(SIGPIPE, into.signalIgnored ? SIG_IGN : SIG_DFL);
            } else {
                const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, STDOUT_FILENO);
                signal(SIGXFSZ, into.signalIgnored ? SIG_IGN : SIG_DFL);
                const rlimit size{static_cast<rlim_t>(into.bytes), static_cast<rlim_t>(into.bytes)};
                setrlimit(RLIMIT_FSIZE, &size);
            }
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        if (into.kind == Into::Kind::kPipe) {
            close(ends[1]);
            char buffer[4096];
            for (long taken = 0; taken < into.bytes;) {
                const long want = std::min<long>(into.bytes - taken, sizeof buffer);
                const ssize_t got = read(ends[0], buffer, static_cast<std::size_t>(want));
                if (got <= 0) {
                    break;
                }
                taken += got;
            }
            close(ends[0]);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return EndingOf(status);
    }
};

// Each run's text goes to standard output through the run (the frame table)
// or at its commit (an output named "-"); its other outputs are files that
// hold "old\n" before it. When standard output fails, at its first write, at
// one in the middle or at its last, no file of the run is committed and no
// temporary stays: the run exits 1 with one line where the signal of the
// failure is ignored, and dies of it otherwise. A limit that takes the whole
// text is the step inside: the run goes through and commits.
TEST_F(FailingStandardOutputTest, AFailedStandardOutputCommitsNoFile) {
    struct Case {
        const char *args;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"--frames 400 --csv x.csv", {"x.csv"}},
        {"--frames 400 --trace --csv x.csv --plot x.svg --vcd x.vcd", {"x.csv", "x.svg", "x.vcd"}},
        {"defaults --json - --plot-curves x.svg", {"x.svg"}},
        {"--frames 400 --csv - --plot x.svg", {"x.svg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        // The sizes of the text and of the files, from a run that goes well,
        // in a folder left as the case before found it.
        ASSERT_EQ(
            std::system(("cd '" + dir_ + "' && rm -f -- .ar0330-sim.* x.* stdout.txt").c_str()), 0);
        ASSERT_EQ(RunInto(c.args, {Into::Kind::kLimitedFile, 1L << 30, false}).exitCode, 0)
            << ReadFile(Path("err"));
        const long text = static_cast<long>(ReadFile(Path("stdout.txt")).size());
        long largest = 0;
        std::vector<std::string> made;
        for (const std::string &name : c.files) {
            made.push_back(ReadFile(Path(name)));
            largest = std::max(largest, static_cast<long>(made.back().size()));
        }
        ASSERT_GT(text, 3 * 4096L);
        std::vector<std::string> entries = {"err", "stdout.txt"};
        entries.insert(entries.end(), c.files.begin(), c.files.end());
        std::sort(entries.begin(), entries.end());

        std::vector<Into> failing;
        for (const bool ignored : {true, false}) {
            for (const long taken : {0L, 1L, 4096L, text / 2, text - 2 * 4096L}) {
                failing.push_back({Into::Kind::kPipe, taken, ignored});
            }
            // A file at the limit: only where the run's own files fit under it.
            if (largest < text) {
                for (const long limit : {largest, (largest + text) / 2, text - 1}) {
                    failing.push_back({Into::Kind::kLimitedFile, limit, ignored});
                }
            }
        }
        for (const Into &into : failing) {
            SCOPED_TRACE(std::string(into.kind == Into::Kind::kPipe ? "a pipe read for "
                                                                    : "a file limited to ") +
                         std::to_string(into.bytes) + " bytes, the signal " +
                         (into.signalIgnored ? "ignored" : "by default"));
            Old(c.files);
            const Ending ending = RunInto(c.args, into);
            const int raised = into.kind == Into::Kind::kPipe ? SIGPIPE : SIGXFSZ;
            if (into.signalIgnored) {
                EXPECT_EQ(ending.exitCode, 1);
                EXPECT_EQ(OwnLines(ReadFile(Path("err"))), 1) << ReadFile(Path("err"));
            } else if (!RunsUnderAnotherProgram()) {
                EXPECT_EQ(ending.signal, raised) << "exit status " << ending.exitCode;
            }
            for (const std::string &name : c.files) {
                EXPECT_TRUE(ReadFile(Path(name)) == "old\n") << name << " committed";
            }
            EXPECT_EQ(Entries(dir_), entries);
        }
        // The limit that holds the whole text: the run goes through.
        if (largest >= text) {
            continue;
        }
        Old(c.files);
        const Ending whole = RunInto(c.args, {Into::Kind::kLimitedFile, text, true});
        EXPECT_EQ(whole.exitCode, 0) << ReadFile(Path("err"));
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_TRUE(ReadFile(Path(c.files[i])) == made[i]) << c.files[i] << " not committed";
        }
        EXPECT_EQ(Entries(dir_), entries);
    }
}

// --- A signal during the commit ----------------------------------------------------

// The commit renames the run's files one after the other with SIGINT, SIGTERM
// and SIGHUP held off: a signal raised before the first rename, between two or
// after the last (a preloaded rename raises it) leaves every file old or every
// file new, and no temporary; the run then dies of that signal.
TEST_F(OutputEdgesTest, ASignalDuringTheCommitLeavesAWholeSet) {
    if (RunsUnderAnotherProgram()) {
        GTEST_SKIP() << "a preloaded library reaches the emulator, not the program";
    }
    const std::vector<std::string> files = {"x.csv", "x.svg", "x.vcd"};
    const std::string args = "--frames 20 --csv x.csv --plot x.svg --vcd x.vcd";
    ASSERT_EQ(RunAfter("true", args).exitCode, 0);
    std::vector<std::string> made;
    for (const std::string &name : files) {
        made.push_back(ReadFile(Path(name)));
    }
    for (const int raised : {SIGINT, SIGTERM, SIGHUP}) {
        for (std::size_t renames = 0; renames <= files.size(); ++renames) {
            SCOPED_TRACE("signal " + std::to_string(raised) + " after " + std::to_string(renames) +
                         " renames");
            Old(files);
            const std::string command =
                "cd '" + dir_ +
                "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                "LD_PRELOAD='" AR0330_RENAME_SIGNAL_SHIM "' AR0330_SIGNAL_AT_RENAME=" +
                std::to_string(raised) +
                " AR0330_RENAMES_BEFORE_SIGNAL=" + std::to_string(renames) + " exec " +
                std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH + "' " + args + " >'" +
                Path("out") + "' 2>'" + Path("err") + "' </dev/null";
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            const Ending ending = EndingOf(status);
            EXPECT_EQ(ending.signal, raised)
                << "exit status " << ending.exitCode << ": " << ReadFile(Path("err"));
            std::size_t old = 0, renewed = 0;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::string now = ReadFile(Path(files[i]));
                old += now == "old\n" ? 1 : 0;
                renewed += now == made[i] ? 1 : 0;
            }
            EXPECT_TRUE(old == files.size() || renewed == files.size())
                << old << " old, " << renewed << " new of " << files.size();
            EXPECT_EQ(Entries(dir_),
                      (std::vector<std::string>{"err", "out", "x.csv", "x.svg", "x.vcd"}));
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Standard output is an output like the others: every tool's text, into a
// full device, a closed descriptor or a pipe without a reader (SIGPIPE
// ignored), fails the run with one line and exit 1. A bring-up script cut
// short runs no command when the shell is given it. What the run's own
// streams write is no input of the run.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

std::string SimCommand(const std::string &args) {
    return std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH + "' " + args;
}

class StandardOutputTest : public SimTest {
  protected:
    // Runs `command` with standard output as `how` says and standard error to
    // the folder's "err"; the exit status, -1 for a signal.
    int RunInto(const std::string &command, const std::string &how) {
        const std::string err = Path("err");
        if (how != "pipe") {
            const std::string redirect = how == "full" ? ">/dev/full" : ">&-";
            const int status = std::system((command + " " + redirect + " 2>'" + err + "'").c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // A pipe whose reader is gone before the first write, SIGPIPE ignored
        // as a shell's `trap '' PIPE` leaves it.
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        close(ends[0]);
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_IGN);
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
            const std::string full = command + " 2>'" + err + "'";
            execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(StandardOutputTest, EveryTextRunFailsWhenItsTextIsLost) {
    WriteText("cap.txt", "0x301A 0x10D8\n");
    // One write on the wire, as sigrok's I2C decoder prints it.
    WriteText("wire.txt",
              "10-10 i2c-1: Start\n35-210 i2c-1: Address write: 10\n235-260 i2c-1: ACK\n"
              "260-460 i2c-1: Data write: 30\n460-485 i2c-1: ACK\n"
              "485-685 i2c-1: Data write: 1A\n685-710 i2c-1: ACK\n"
              "710-910 i2c-1: Data write: 00\n910-935 i2c-1: ACK\n"
              "935-1135 i2c-1: Data write: 01\n1135-1160 i2c-1: ACK\n1172-1172 i2c-1: Stop\n");
    const std::string cap = "'" + Path("cap.txt") + "'";
    struct Case {
        std::string args;
        std::string line;  // the one error line's start
    };
    const std::string lost = "ar0330-sim: cannot write standard output: ";
    const Case cases[] = {
        {"--frames 3", lost},
        {"--frames 3 --trace", lost},
        {"--frames 3 --csv -", "ar0330-sim: cannot write '-': "},
        {"defaults", lost},
        {"defaults --json -", "ar0330-sim: cannot write '-': "},
        {"defaults --plot-curves /dev/stdout", lost},
        {"script", lost},
        {"readback", lost},
        {"compare " + cap, lost},
        {"decode " + cap, lost},
        {"wire --samplerate 10M '" + Path("wire.txt") + "'", lost},
        {"--help", lost},
        {"decode --help", lost},
    };
    for (const char *how : {"full", "closed", "pipe"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.args);
            EXPECT_EQ(RunInto(SimCommand(c.args), how), 1);
            const std::string err = ReadFile(Path("err"));
            std::vector<std::string> own;
            for (std::size_t start = 0; start < err.size();) {
                const std::size_t end = err.find('\n', start);
                const std::string line = err.substr(start, end - start);
                if (line.rfind("ar0330-sim: ", 0) == 0) {
                    own.push_back(line);
                }
                start = end == std::string::npos ? err.size() : end + 1;
            }
            ASSERT_EQ(own.size(), 1u) << err;
            // A closed standard output refuses the run before it starts. The
            // /dev/stdout output is written in place after the text.
            const bool closed = std::string(how) == "closed";
            if (closed || c.args.find("/dev/stdout") == std::string::npos) {
                EXPECT_EQ(own[0].rfind(closed ? lost : c.line, 0), 0u) << own[0];
            }
            // The reason, where the descriptor tells it: a full device is
            // named by the write that failed, which a tool that flushed its
            // own text may have seen first.
            const std::string reason = closed                       ? "Bad file descriptor"
                                       : std::string(how) == "pipe" ? "Broken pipe"
                                                                    : "No space left on device";
            if (std::string(how) != "full" || c.args.rfind("wire", 0) != 0) {
                EXPECT_EQ(own[0].substr(own[0].size() - std::min(own[0].size(), reason.size())),
                          reason);
            }
        }
    }
}

// The scripts for a board, cut at every point, run with sh against a stand-in
// i2ctransfer that logs each command: a cut copy fails and runs none, the
// whole one runs every command.
TEST_F(StandardOutputTest, AScriptCutShortRunsNoCommand) {
    ASSERT_EQ(std::system(("mkdir '" + Path("bin") + "'").c_str()), 0);
    WriteText("bin/i2ctransfer",
              "#!/bin/sh\n"
              "echo \"$*\" >>'" +
                  Path("log") +
                  "'\n"
                  "case \"$*\" in *r2) echo '0x26 0x04' ;; esac\n");
    WriteText("bin/sleep", "#!/bin/sh\n");
    ASSERT_EQ(
        std::system(
            ("chmod +x '" + Path("bin/i2ctransfer") + "' '" + Path("bin/sleep") + "'").c_str()),
        0);
    const std::string shell = "PATH='" + Path("bin") + "':$PATH sh '" + Path("cut.sh") + "' >'" +
                              Path("run.out") + "' 2>'" + Path("run.err") + "'";
    for (const char *tool : {"script", "readback"}) {
        SCOPED_TRACE(tool);
        const Result made = Run(tool);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string whole = made.out;
        WriteText("cut.sh", whole);
        unlink(Path("log").c_str());
        ASSERT_EQ(std::system(shell.c_str()), 0) << ReadFile(Path("run.err"));
        EXPECT_GT(LineCount(ReadFile(Path("log"))), 10);
        // Every cut: a stdio buffer can break anywhere, the last brace too.
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at + 2 <= whole.size(); at += 1 + whole.size() / 97) {
            cuts.push_back(at);
        }
        cuts.push_back(whole.size() - 2);
        // Saved with CR LF line ends (an editor, a mail client), the whole
        // copy stops at its first command with one line that names them.
        std::string crlf;
        for (const char c : whole) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        WriteText("cut.sh", crlf);
        unlink(Path("log").c_str());
        EXPECT_NE(std::system(shell.c_str()), 0) << "a CR LF script passed";
        EXPECT_EQ(ReadFile(Path("log")), "") << "a CR LF script ran commands";
        EXPECT_EQ(ReadFile(Path("run.out")), "");
        EXPECT_EQ(ReadFile(Path("run.err")),
                  "this script has CR LF line ends: convert it with sed -i \"s/\\r$//\" FILE and "
                  "run it again\n");
        for (std::size_t at : cuts) {
            SCOPED_TRACE(at);
            WriteText("cut.sh", whole.substr(0, at));
            unlink(Path("log").c_str());
            const int status = std::system(shell.c_str());
            EXPECT_EQ(ReadFile(Path("log")), "") << "a cut script ran commands";
            EXPECT_EQ(ReadFile(Path("run.out")), "");
            // Cut before the block opens, the copy holds no command that
            // reaches the bus.
            if (at >= whole.find("\n{\n") + 2) {
                EXPECT_NE(status, 0) << "a cut script passed";
            }
        }
    }
}

// How a run's streams are set up: standard output and standard error each a
// pipe of their own, both one pipe, or standard input the read end of the
// pipe standard output writes to.
enum class Streams { kTwoPipes, kOnePipe, kInputFromOutput };

struct Piped {
    bool ended = false;  // both pipes closed before the guard ran out
    int exitCode = -1;
    std::string out, err;
};

// Runs ar0330-sim with its streams as `streams` says and `input` on
// standard input (a pipe, for kTwoPipes and kOnePipe), reading both pipes to
// their end. A run that reads its own output never ends: after a guard of a
// minute, far beyond any run, it is killed and counted as not ended.
Piped RunPiped(const std::string &args, Streams streams, const std::string &input = "") {
    int out[2], err[2], in[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    EXPECT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(streams == Streams::kInputFromOutput ? out[0] : in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(streams == Streams::kOnePipe ? out[1] : err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]}) {
            close(fd);
        }
        const std::string command = "exec " + SimCommand(args);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    for (int fd : {out[1], err[1], in[0]}) {
        close(fd);
    }
    // A few bytes: the pipe takes them whole, whether or not they are read.
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    Piped piped;
    pollfd ends[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *texts[] = {&piped.out, &piped.err};
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < guard) {
        if (poll(ends, 2, 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd >= 0 && ends[i].revents != 0) {
                char chunk[4096];
                const ssize_t got = read(ends[i].fd, chunk, sizeof chunk);
                if (got > 0) {
                    texts[i]->append(chunk, static_cast<std::size_t>(got));
                } else {
                    close(ends[i].fd);
                    ends[i].fd = -1;
                    --open;
                }
            }
        }
    }
    piped.ended = open == 0;
    if (!piped.ended) {
        kill(pid, SIGKILL);
    }
    for (const pollfd &end : ends) {
        if (end.fd >= 0) {
            close(end.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    piped.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return piped;
}

// An input that is the run's own standard output or standard error, a pipe
// here, would be read for ever: every tool that reads a file refuses it
// before reading, with one line naming it and the stream, and exit 2, by
// every name of the stream and where both streams are one pipe. A pipe that
// is not the run's own is read.
TEST_F(StandardOutputTest, AnInputThatIsTheRunsOwnOutputIsRefused) {
    struct Tool {
        const char *args;
        const char *what;
    };
    const Tool tools[] = {
        {"decode", "the capture"},
        {"compare", "the capture"},
        {"wire --samplerate 1M", "the capture"},
        {"run --script", "the script file"},
        {"--frames 2 --script", "the script file"},
    };
    struct Input {
        const char *path;
        const char *stream;
    };
    const Input inputs[] = {
        {"/dev/stdout", "standard output"},     {"/dev/fd/1", "standard output"},
        {"/proc/self/fd/1", "standard output"}, {"/dev/stderr", "standard error"},
        {"/dev/fd/2", "standard error"},        {"/proc/self/fd/2", "standard error"},
    };
    for (const Tool &tool : tools) {
        for (const Streams streams : {Streams::kTwoPipes, Streams::kOnePipe}) {
            for (const Input &input : inputs) {
                const std::string args = std::string(tool.args) + " " + input.path;
                SCOPED_TRACE(args + (streams == Streams::kOnePipe ? " 2>&1" : ""));
                const Piped run = RunPiped(args, streams);
                ASSERT_TRUE(run.ended) << "the run read its own output";
                EXPECT_EQ(run.exitCode, 2);
                const std::string line = "ar0330-sim: " + std::string(tool.what) + " '" +
                                         input.path + "' is the run's own " + input.stream + "\n";
                const bool one = streams == Streams::kOnePipe;
                EXPECT_EQ(one ? run.out : run.err, line);
                EXPECT_EQ(one ? run.err : run.out, "");
            }
        }
        // Standard input is the pipe standard output writes to.
        const std::string args = std::string(tool.args) + " -";
        SCOPED_TRACE(args);
        const Piped run = RunPiped(args, Streams::kInputFromOutput);
        ASSERT_TRUE(run.ended) << "the run read its own output";
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "ar0330-sim: " + std::string(tool.what) +
                               " '-' is the run's own standard output\n");
    }
    // Another pipe is an input like any other.
    const Piped decode = RunPiped("decode -", Streams::kTwoPipes, "0x301A 0x10D8\n");
    ASSERT_TRUE(decode.ended);
    EXPECT_EQ(decode.exitCode, 0) << decode.err;
    EXPECT_NE(decode.out.find("AR0330 registers in '-': 1"), std::string::npos) << decode.out;
    const Piped script = RunPiped("--frames 2 --script -", Streams::kOnePipe, "0xFFFF0000\n");
    ASSERT_TRUE(script.ended);
    EXPECT_EQ(script.exitCode, 0) << script.out;
}

// The same holds for a file a stream appends to, which the run would read
// back; a device that gives nothing written back, as the null device, may be
// both.
TEST_F(StandardOutputTest, AFileAStreamWritesIsRefusedAsAnInputADeviceIsRead) {
    WriteText("cap.txt", "0x301A 0x10D8\n");
    const std::string cap = "'" + Path("cap.txt") + "'";
    for (const std::string &redirect :
         {" >>" + cap + " 2>'" + Path("err") + "'", " 2>>" + cap + " >'" + Path("err") + "'"}) {
        for (const char *tool : {"decode", "compare", "wire --samplerate 1M", "run --script"}) {
            SCOPED_TRACE(tool + redirect);
            const int status =
                std::system((SimCommand(std::string(tool) + " " + cap) + redirect).c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
            EXPECT_EQ(ReadFile(Path("cap.txt")).rfind("0x301A 0x10D8\n", 0), 0u);
            const std::string err = ReadFile(Path("err")) + ReadFile(Path("cap.txt")).substr(14);
            EXPECT_NE(err.find("'" + Path("cap.txt") + "' is the run's own standard "),
                      std::string::npos)
                << err;
            EXPECT_EQ(LineCount(err), 1) << err;
            WriteText("cap.txt", "0x301A 0x10D8\n");
        }
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "a device node in the folder needs root";
    }
    ASSERT_EQ(std::system(("mknod '" + Path("null") + "' c 1 3").c_str()), 0);
    const int status = std::system(
        (SimCommand("decode /dev/stdout") + " >'" + Path("null") + "' 2>'" + Path("err") + "'")
            .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(ReadFile(Path("err")),
              "ar0330-sim: '/dev/stdout': no register line (expected \"0xADDR 0xVALUE\")\n");
}

}  // namespace

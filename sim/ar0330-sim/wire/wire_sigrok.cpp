// SPDX-License-Identifier: MIT
#include "wire_sigrok.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <sstream>
#include <string_view>
#include <utility>

#include "decimal.h"

#include "wire_decoder.h"

#include "wire_saleae.h"

// Reads a saved capture's description and value changes, picks the channels, sample rate and
// downsampling factor for the I2C decoder, and runs sigrok-cli as a child process. Dumps are
// parsed here straight from the file, while sessions go through a DecoderRun whose output is
// handed to the same kind of callback. ReadVcdHeader leaves its stream just behind the header, and
// both body scanners carry on from that position. ScanVcdEdges feeds an EdgeSpacing, from which
// ChooseDownsample derives its factor. Failures come back as false with a one-line reason in
// `error`.
extern char **environ;

namespace ar0330::simcli {
namespace {

// The largest count of units a dump's timescale may give.
constexpr std::uint64_t kLargestTimescale = 999999999999;

// Seconds of one timescale unit: "100 ns", "1ps", "41666667 fs" (the
// header's words joined): a whole number of units below 1e12.
bool TimescaleSeconds(std::string_view timescale, double &seconds) {
    // Matched as suffixes, with "s" last because "ms" to "fs" end in it too.
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}, {"fs", 1e-15}, {"s", 1.0}};
    for (const auto &[unit, unitSeconds] : kUnits) {
        // The min keeps the unsigned subtraction from wrapping when the text is shorter than the
        // unit. "100ns" gives 3 digits, count 100 and 1e-7 seconds; a bare "ns" leaves 0 digits
        // and is rejected.
        const std::size_t digits = timescale.size() - std::min(timescale.size(), unit.size());
        std::uint64_t count = 0;
        if (digits > 0 && timescale.substr(digits) == unit &&
            sim::ReadWhole(timescale.substr(0, digits), std::uint64_t{1}, kLargestTimescale,
                           count)) {
            seconds = static_cast<double>(count) * unitSeconds;
            return true;
        }
    }
    return false;
}

std::string ChannelList(const CaptureInfo &info) {
    std::string list;
    for (const std::string &name : info.channels) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list.empty() ? "none" : list;
}

// The program a command name runs, as the shell finds it on PATH; empty
// when there is none. Looked up here, not left to the spawn, whose failure
// to find it does not come back everywhere (under an emulator, say).
bool Runnable(const std::string &path) {
    struct stat info {};
    // A folder can pass X_OK as well, where it means permission to search, so only regular files
    // count.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string &name) {
    // A name with a slash is a path already and is not looked up on PATH.
    if (name.empty() || name.find('/') != std::string::npos) {
        return Runnable(name) ? name : "";
    }
    // An empty entry, a last one after a ':' too, is the working folder.
    const char *path = std::getenv("PATH");
    // The added ':' makes getline yield a last empty entry: "/bin:" becomes "/bin::" and gives
    // "/bin" and "", while "/bin" still gives one entry.
    std::istringstream dirs(std::string(path != nullptr ? path : "/usr/bin:/bin") + ":");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (Runnable(candidate)) {
            return candidate;
        }
    }
    return "";
}

// `read` of the dump at `path`, the path before its reason for a failure.
template <typename Read>
bool ReadDump(const std::string &path, std::string &error, const Read &read) {
    // The file stays owned here: `read` gets it open, must not close it, and leaves its reason in
    // `error` when it returns false.
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool good = read(in);
    std::fclose(in);
    if (!good) {
        error = path + ": " + error;
    }
    return good;
}

// `read` of what "sigrok-cli -i PATH OPTION" writes of the capture at
// `path`, the path before its reason for a failure. Read to its end, the
// child must have succeeded; stopped before, it is stopped too.
template <typename Read>
bool ReadSigrok(const std::string &path, const std::vector<std::string> &option, std::string &error,
                const Read &read) {
    std::vector<std::string> argv = {"sigrok-cli", "-i", path};
    argv.insert(argv.end(), option.begin(), option.end());
    // Leaving this function without Finish lets the destructor stop and reap the child, which
    // covers both a failed `read` and one that had enough early.
    DecoderRun run;
    if (!run.Start(argv, error)) {
        return false;
    }
    if (!read(run.Out())) {
        error = path + ": " + error;
        return false;
    }
    // The exit status is asked for only at end of file. A callback that succeeds before it, as the
    // scan for the first start does, would otherwise see its half-read child reported as failed.
    return std::feof(run.Out()) == 0 || run.Finish(error);
}

// The largest divisor of `n` from `least` to `most`; 0 where none is among
// the million largest candidates, which bounds the search in a dump of
// femtoseconds.
std::uint64_t Divisor(std::uint64_t n, std::uint64_t least, std::uint64_t most) {
    // `least` must be 1 or more, so that `d` never reaches 0 as a divisor. For n = 1000, least =
    // 10 and most = 300 the search runs down from 300 and returns 250. For n = 0 it returns 0 at
    // once.
    const std::uint64_t top = std::min(n, most);
    for (std::uint64_t d = top; d >= least && top - d < 1000000; --d) {
        if (n % d == 0) {
            return d;
        }
    }
    return 0;
}

// The codes of the wires named `scl` and `sda` in a dump's header: of the
// first wire of each name, or of the `last`; empty for a name not there.
std::array<std::string, 2> WireCodes(const CaptureInfo &info, const std::string &scl,
                                     const std::string &sda, bool last) {
    std::array<std::string, 2> codes;
    for (std::size_t k = 0; k < info.channels.size(); ++k) {
        for (int line = 0; line < 2; ++line) {
            // With `last` a later wire of the same name overwrites the code; without it the first
            // one found stays. `codes` and `channels` are parallel, as ReadVcdHeader fills them.
            if (info.channels[k] == (line == 0 ? scl : sda) && (last || codes[line].empty())) {
                codes[line] = info.codes[k];
            }
        }
    }
    return codes;
}

}  // namespace

CaptureKind SniffCapture(const char *head, std::size_t length) {
    const std::string_view text(head, length);
    // A zip archive's first entry begins with these four bytes. A head shorter than that compares
    // unequal and falls through.
    if (text.substr(0, 4) == "PK\3\4") {
        return CaptureKind::kSession;
    }
    if (IsSaleaeHeader(head, length)) {
        return CaptureKind::kSaleaeCsv;
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // An empty or blank head has no first word and counts as decoder text.
    return first != std::string_view::npos && text[first] == '$' ? CaptureKind::kVcd
                                                                 : CaptureKind::kDecoderText;
}

bool ReadVcdHeader(std::FILE *in, CaptureInfo &info, std::string &error) {
    info = CaptureInfo{};
    char word[256];
    std::string timescale;
    enum { kNone, kTimescale, kVar } section = kNone;
    int varWord = 0;
    // The width in the format keeps a word and its terminator within the buffer. The loop stops
    // right after $enddefinitions, so the "$end" that closes it is the first word a body scanner
    // meets.
    while (std::fscanf(in, "%255s", word) == 1 && std::strcmp(word, "$enddefinitions") != 0) {
        const std::string w = word;
        if (w == "$end") {
            section = kNone;
        } else if (w == "$timescale") {
            section = kTimescale;
            timescale.clear();
        } else if (w == "$var") {
            section = kVar;
            varWord = 0;
        } else if (section == kTimescale) {
            // The words are joined without the space, so "100 ns" reaches TimescaleSeconds as
            // "100ns".
            timescale += w;
        } else if (section == kVar) {
            ++varWord;  // type, width, code, then the name: the code may be "$"
            // In "$var wire 8 ! data [7:0] $end" the third word "!" is the code and the fourth,
            // "data", the name; the bit range is the fifth and is dropped. Pushing one to each
            // list keeps the two in step.
            if (varWord == 3 || varWord == 4) {
                (varWord == 3 ? info.codes : info.channels).push_back(w);
            }
        }
    }
    if (timescale.empty() || !TimescaleSeconds(timescale, info.timeUnit)) {
        error = timescale.empty() ? "no $timescale in the dump's header"
                                  : "unreadable $timescale '" + timescale + "'";
        return false;
    }
    // One sample per time unit: a timescale of 100 ns gives 10 MHz. The unit cannot be 0, since a
    // count below 1 was refused.
    info.sampleRate = 1.0 / info.timeUnit;
    return true;
}

bool ParseSigrokShow(const std::string &text, CaptureInfo &info, std::string &error) {
    info = CaptureInfo{};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        sim::Decimal rate;
        // The prefix is 12 characters long. A rate that does not read or is not above 0 is passed
        // over, leaving 0 for "not said", which ChooseSampleRate deals with.
        if (line.rfind("Samplerate: ", 0) == 0 && rate.Read(std::string_view(line).substr(12)) &&
            rate.Compare(0.0) > 0) {
            // "- " and ": logic" take 9 characters together, so a longer line has a name between
            // them: "- D0: logic" has 11 and gives the 2 characters "D0".
            info.sampleRate = rate.Value();
        } else if (line.rfind("- ", 0) == 0 && line.size() > 9 &&
                   line.compare(line.size() - 7, 7, ": logic") == 0) {
            info.channels.push_back(line.substr(2, line.size() - 9));
        }
    }
    if (info.channels.empty()) {
        error = "sigrok-cli shows no logic channel in the capture";
        return false;
    }
    return true;
}

bool DescribeCapture(const std::string &path, CaptureKind kind, CaptureInfo &info,
                     std::string &error) {
    if (kind == CaptureKind::kVcd) {
        return ReadDump(path, error, [&](std::FILE *in) { return ReadVcdHeader(in, info, error); });
    }
    std::string text;
    const auto keep = [&text](std::FILE *out) {
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            // Past the limit the output is still read, only not kept: ReadSigrok checks the
            // child's exit status only when its output was read to the end.
            if (text.size() < 65536) {  // a few lines a channel
                text.append(buffer, n);
            }
        }
        return true;
    };
    if (!ReadSigrok(path, {"--show"}, error, keep)) {
        return false;
    }
    if (!ParseSigrokShow(text, info, error)) {
        // The path is put in front here because parsing happens after ReadSigrok has returned,
        // outside the callback whose reasons it prefixes.
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ChooseChannels(const CaptureInfo &info, const std::string &scl, const std::string &sda,
                    ChannelChoice &choice, std::string &error, bool decoderNames) {
    for (const std::string *name : {&scl, &sda}) {
        // DecoderCommand puts the names into "i2c:scl=NAME:sda=NAME", where these characters would
        // be taken for separators.
        if (decoderNames && name->find_first_of(":= ") != std::string::npos) {
            error = "channel name '" + *name + "' cannot be given to the decoder (':', '=' or ' ')";
            return false;
        }
    }
    // The pair asked for (a name not given taken as SCL or SDA), else each
    // default in turn.
    const bool asked = !scl.empty() || !sda.empty();
    // Asking for "CLK" as SCL alone makes the first pair CLK and SDA.
    const std::string pairs[][2] = {{scl.empty() ? "SCL" : scl, sda.empty() ? "SDA" : sda},
                                    {"D0", "D1"}};
    for (const auto &pair : pairs) {
        const std::string *missing = std::find_if(pair, pair + 2, [&info](const std::string &name) {
            return std::find(info.channels.begin(), info.channels.end(), name) ==
                   info.channels.end();
        });
        // find_if returns the end of the pair when neither name is missing.
        if (missing == pair + 2) {
            choice = {pair[0], pair[1],
                      pair[0] + " and " + pair[1] + (asked ? " (as asked)" : " (the default)")};
            return true;
        }
        // A pair asked for is never replaced by D0 and D1: the first round of the loop then
        // returns either way.
        if (asked) {
            error =
                "no channel '" + *missing + "' in the capture (it has " + ChannelList(info) + ")";
            return false;
        }
    }
    error = "no channels SCL and SDA, nor D0 and D1, in the capture (it has " + ChannelList(info) +
            "): name them with --scl and --sda";
    return false;
}

bool ChooseSampleRate(const CaptureInfo &info, double asked, double &rate, std::string &error) {
    // The difference is relative: against 24000000 Hz, 24000020 passes (about 0.8e-6) and 24000030
    // is refused (1.25e-6). Either rate being 0 skips the comparison.
    if (info.sampleRate > 0 && asked > 0 && std::fabs(asked / info.sampleRate - 1.0) > 1e-6) {
        error = "sample rate " + RateText(asked) + " asked, but the capture was sampled at " +
                RateText(info.sampleRate);
        return false;
    }
    // The capture's own rate wins even when a slightly different one was asked and let through.
    rate = info.sampleRate > 0 ? info.sampleRate : asked;
    if (rate <= 0) {
        error = "the capture does not say its sample rate: give it with --samplerate";
        return false;
    }
    return true;
}

bool ScanCaptureStart(std::FILE *vcd, const std::string &scl, const std::string &sda, double &until,
                      std::string &error) {
    until = -1.0;
    CaptureInfo info;
    const bool read = ReadVcdHeader(vcd, info, error);
    // The last wire of each name is taken here, where ScanVcdEdges takes the first.
    const std::array<std::string, 2> code = WireCodes(info, scl, sda, true);
    if (!read || code[0].empty() || code[1].empty()) {
        error = "a dump without a timescale or the wires " + scl + " and " + sda;
        return false;
    }
    // The levels at the time being read and at the one before; the decoder
    // sees a start where SDA falls and SCL is high. A transfer cut by the
    // start shows SCL falling and ends in a stop; both lines low at the
    // start are a bus not yet powered, whose edges are no transfer.
    std::array<int, 2> level = {-1, -1};
    // -1 stands for a level not given yet; edges are judged only once both lines are known at both
    // times.
    std::array<int, 2> before = level;
    bool first = true, active = false, powered = true;
    long long start = 0, now = 0;
    double stop = -1.0;
    // Judges the finished state of one time, so changes written under the same time count as
    // simultaneous whatever their order in the dump. True means the first start was found and
    // `until` is final.
    auto settle = [&] {
        const bool known = std::min({before[0], before[1], level[0], level[1]}) >= 0;
        // Both lines low while the time before was still unknown is how an unpowered bus begins.
        if (!known && level[0] == 0 && level[1] == 0) {
            powered = false;
        }
        // A start settles the answer: the stop noted before it, or -1 if there was none, if SCL
        // had not fallen, or if the bus began unpowered.
        if (known && level[0] == 1 && before[1] == 1 && level[1] == 0) {
            until = active && powered ? stop : -1.0;
            return true;
        }
        active = active || (known && before[0] == 1 && level[0] == 0);
        // A stop is SDA rising while SCL is high. Only the first one after SCL has fallen is kept.
        if (active && stop < 0 && known && level[0] == 1 && before[1] == 0 && level[1] == 1) {
            // Counted from the dump's first time, which need not be 0: a first time of 100 and a
            // stop at 350 in units of 1 us give 250 us.
            stop = static_cast<double>(now - start) * info.timeUnit;
        }
        before = level;
        return false;
    };
    char word[256];
    bool skipping = false;
    while (std::fscanf(vcd, "%255s", word) == 1) {
        const std::string_view w = word;
        if (skipping || w[0] == '$') {
            // Keywords and comments; $dumpvars and its $end hold values.
            skipping = skipping ? w != "$end" : w != "$dumpvars" && w != "$end" && w != "$dumpall";
        } else if (w[0] == '#') {
            long long t = 0;
            if (!sim::ReadWhole(w.substr(1), 0LL, std::numeric_limits<long long>::max(), t)) {
                error = "a dump whose time '" + std::string(w) + "' does not read";
                return false;
            }
            // Runs before `now` moves on, so the levels are judged at the time they belong to. The
            // first time has nothing before it to settle, and a repeated time continues the same
            // state.
            if (!first && t != now && settle()) {
                return true;
            }
            start = first ? t : start;
            first = false;
            now = t;
        } else if (std::strchr("bBrR", w[0]) != nullptr) {
            // A vector or real value has its code as a separate word, which must be consumed here
            // or it would be taken for a change of its own.
            if (std::fscanf(vcd, "%255s", word) != 1) {  // a vector's code
                break;
            }
        } else {
            for (int line = 0; line < 2; ++line) {
                if (code[line] == w.substr(1)) {
                    // Other values, such as x or z, leave the line at its last level.
                    level[line] = w[0] == '1' ? 1 : w[0] == '0' ? 0 : level[line];
                }
            }
        }
    }
    // No later time follows to settle the last one, so it is done here; without any start `until`
    // stays -1.
    settle();
    return true;
}

bool FindCutAtStart(const std::string &path, CaptureKind kind, const ChannelChoice &channels,
                    double &until, std::string &error) {
    const auto scan = [&](std::FILE *in) {
        return ScanCaptureStart(in, channels.scl, channels.sda, until, error);
    };
    // A session's dump is read until the first start; the rest is not needed.
    return kind == CaptureKind::kVcd ? ReadDump(path, error, scan)
                                     : ReadSigrok(path, {"-O", "vcd"}, error, scan);
}

std::vector<std::string> DecoderCommand(const std::string &path, CaptureKind kind,
                                        const ChannelChoice &channels, std::uint64_t downsample) {
    std::vector<std::string> argv = {"sigrok-cli"};
    // Only a dump gets its input format named, as the downsampling factor travels in it:
    // "vcd:downsample=100". For a session `downsample` has no effect.
    if (kind == CaptureKind::kVcd) {
        argv.insert(argv.end(),
                    {"-I", downsample > 1 ? "vcd:downsample=" + std::to_string(downsample)
                                          : std::string("vcd")});
    }
    argv.insert(argv.end(), {"-i", path, "-P", "i2c:scl=" + channels.scl + ":sda=" + channels.sda,
                             "-A", "i2c", "--protocol-decoder-samplenum"});
    return argv;
}

DecoderRun::~DecoderRun() {
    // Closing the read end first means a child blocked on a full pipe cannot stay stuck there. The
    // waitpid then reaps it, so no zombie is left.
    out_.reset();
    if (pid_ > 0) {
        // Stopped before its output ended: the child is not needed any more.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool DecoderRun::Start(const std::vector<std::string> &argv, std::string &error, int in) {
    name_ = argv.empty() ? "" : argv[0];
    const std::string program = FindProgram(name_);
    if (program.empty()) {
        error = name_ + " not found (install " + name_ + ")";
        return false;
    }
    const auto fail = [&](const char *what, int code) {
        error = what + name_ + ": " + std::strerror(code);
        return false;
    };
    int pipeEnds[2];
    // Standard error goes to a file, not a second pipe: the child can write any amount of it
    // without blocking while only its standard output is being read.
    err_.reset(std::tmpfile());
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes as
    // its standard streams do not carry the flag.
    if (err_ == nullptr || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return fail("cannot run ", errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err_.get()), STDERR_FILENO);
    // The extra element is the null pointer that must end an argument list. The pointers refer
    // into `argv`, which outlives the spawn call.
    std::vector<char *> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string &arg) { return const_cast<char *>(arg.c_str()); });
    const int code = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, Out() would never reach its end of file.
    close(pipeEnds[1]);
    // posix_spawn returns its error instead of setting errno. `pid_` is unspecified then, and is
    // reset so that the destructor signals nothing.
    if (code != 0) {
        pid_ = -1;
        close(pipeEnds[0]);
        return fail("cannot run ", code);
    }
    // From here the stream owns the descriptor. If fdopen fails it is closed by hand, and the
    // running child is left to the destructor.
    out_.reset(fdopen(pipeEnds[0], "r"));
    if (out_ == nullptr) {
        close(pipeEnds[0]);
        return fail("cannot read from ", errno);
    }
    return true;
}

bool DecoderRun::Finish(std::string &error) {
    out_.reset();
    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then simply repeated.
    while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The child is reaped, so its number may be reused: the destructor must not signal it.
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    char line[256] = "";
    // The child wrote through a descriptor sharing this file's position, which now stands behind
    // its text.
    std::rewind(err_.get());
    if (std::fgets(line, sizeof line, err_.get()) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
    }
    error = name_ + " failed (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")" + (line[0] != '\0' ? std::string(": ") + line : std::string());
    return false;
}

void EdgeSpacing::Mark(std::uint64_t t) {
    // Equal times are neither an error nor a gap of 0, so SCL and SDA may change together: times
    // 100, 100 and 140 give a closest spacing of 40.
    if (any_ && t < last_) {
        unordered_ = true;
    } else if (any_ && t > last_) {
        closest_ = std::min(closest_, t - last_);
    }
    any_ = true;
    // After a step backwards the highest time stays, so later gaps are still measured from it.
    last_ = std::max(last_, t);
}

void EdgeSpacing::Level(std::uint64_t t, int line, char level) {
    const char before = level_[line];
    // Levels are the dump's characters, and 0 (not '0') means none given. Passing 0 for a line
    // without a level therefore ends here.
    if (before == level) {
        return;
    }
    level_[line] = level;
    // A line's first level is marked before the return below: its time needs a sample of its own,
    // but it counts neither for the grid nor as a clock edge.
    Mark(t);
    if (before == 0) {
        return;  // the level it begins with
    }
    // gcd(0, t) is t, so the first edge sets the grid: edges at 300 and 450 leave 150.
    grid_ = std::gcd(grid_, t);
    if (line == 0) {
        // The comparison keeps the unsigned difference from wrapping when times run backwards.
        if (clocked_ && t >= lastClock_) {
            shortestPhase_ = std::min(shortestPhase_, t - lastClock_);
        }
        clocked_ = true;
        lastClock_ = t;
    }
}

EdgeSpacing EdgeSpacing::InUnitsOf(std::uint64_t unit) const {
    EdgeSpacing s = *this;
    // kNone means "no spacing" and must survive as it is; divided, it would pass for a real
    // distance.
    for (std::uint64_t *v : {&s.closest_, &s.shortestPhase_}) {
        *v = *v == kNone ? kNone : *v / unit;
    }
    s.grid_ /= unit;
    return s;
}

bool ScanVcdEdges(std::FILE *in, const std::string &scl, const std::string &sda,
                  EdgeSpacing &spacing, std::string &error) {
    CaptureInfo info;
    if (!ReadVcdHeader(in, info, error)) {
        return false;
    }
    const std::array<std::string, 2> codes = WireCodes(info, scl, sda, false);
    spacing = EdgeSpacing{};
    bool timed = false;
    std::uint64_t now = 0;
    char early[2] = {0, 0};  // levels given before the first time
    // Takes the last character as the level, so a vector counts by its lowest bit. Unlike in
    // ScanCaptureStart, a change to x or z is an edge here.
    auto level = [&](const std::string &value, const std::string &of) {
        for (int line = 0; line < 2; ++line) {
            if (!value.empty() && of == codes[line]) {
                if (timed) {
                    spacing.Level(now, line, value.back());
                } else {
                    early[line] = value.back();
                }
            }
        }
    };
    char word[256];
    while (std::fscanf(in, "%255s", word) == 1) {
        const std::string w = word;
        if (w[0] == '#') {
            char *end = nullptr;
            now = std::strtoull(word + 1, &end, 10);
            // strtoull accepts a minus sign and wraps the number, hence the explicit test; a lone
            // "#" and trailing characters are refused too.
            if (w.size() == 1 || *end != '\0' || w[1] == '-') {
                error = "unreadable time '" + w + "' in the dump";
                return false;
            }
            // Later times are not marked as they are read, because one at which neither line
            // changes must not shrink the closest spacing. Only the first, the edges and the last
            // count.
            if (!timed) {
                timed = true;
                spacing.Mark(now);
                spacing.Level(now, 0, early[0]);  // none given is no level
                spacing.Level(now, 1, early[1]);
            }
        } else if (w == "$comment") {
            // Free text could hold a word such as "0!" that looks like a value change.
            while (std::fscanf(in, "%255s", word) == 1 && std::strcmp(word, "$end") != 0) {
            }
        } else if (std::strchr("bBrR", w[0]) != nullptr) {
            if (std::fscanf(in, "%255s", word) == 1) {
                level(w.substr(1), word);
            }
        } else if (w[0] != '$') {  // $dumpvars and the like hold values; their words pass
            level(w.substr(0, 1), w.substr(1));
        }
    }
    if (timed) {
        // `now` still holds the last time read. A dump without any time leaves the spacing empty
        // and is no failure.
        spacing.Mark(now);
    }
    return true;
}

bool ChooseDownsample(const EdgeSpacing &spacing, std::uint64_t asked, std::uint64_t &factor,
                      std::string &error) {
    const std::uint64_t closest = spacing.Unordered() ? 0 : spacing.Closest();
    if (asked > 0) {
        if (asked > 1 && spacing.Unordered()) {
            error = "the dump's times go backwards: it cannot be downsampled";
            return false;
        }
        // Times 40 apart divided by 40 and rounded down always differ, but divided by 50 they can
        // be equal. An asked factor of 1 changes nothing and passes even for unordered times.
        if (asked > 1 && asked > closest) {
            error = "its closest edges are " + std::to_string(closest) +
                    " samples apart: --downsample " + std::to_string(asked) +
                    " would put two on one sample (at most " + std::to_string(closest) + ")";
            return false;
        }
        factor = asked;
        return true;
    }
    // Unasked: 1 without edges, else the most the closest edges and SCL's
    // phases leave, a divisor of the edges' grid where one is near it.
    const std::uint64_t phases = spacing.ShortestClockPhase() / kSamplesPerClockPhase;
    // Without edges, or with times out of order, this is 0 and the factor becomes 1.
    const std::uint64_t safe = spacing.Grid() == 0 ? 0 : std::min(closest, phases);
    const std::uint64_t exact = Divisor(spacing.Grid(), kLeastUnaskedFactor, safe);
    // With closest edges 600 apart, a shortest phase of 5000 and a grid of 100, `phases` is 625,
    // `safe` 600, and the divisor 100 is taken. With a grid of 7 no divisor reaches 10, so 600
    // itself is used. A shortest phase of 64 allows only 8, which is below the least, so the
    // factor is 1.
    factor = safe < kLeastUnaskedFactor ? 1 : exact != 0 ? exact : safe;
    return true;
}

}  // namespace ar0330::simcli

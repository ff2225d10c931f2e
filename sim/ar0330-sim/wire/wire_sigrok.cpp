// SPDX-License-Identifier: MIT
#include "wire_sigrok.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "decimal.h"

#include "wire_decoder.h"

#include "wire_saleae.h"

extern char **environ;

namespace ar0330::simcli {
namespace {

// The largest count of units a dump's timescale may give.
constexpr std::uint64_t kLargestTimescale = 999999999999;

// Seconds of one timescale unit: "100 ns", "1ps", "41666667 fs" (the
// header's words joined): a whole number of units below 1e12.
bool TimescaleSeconds(const std::string &text, double &seconds) {
    static constexpr struct {
        const char *name;
        double seconds;
    } kUnits[] = {{"ms", 1e-3},  {"us", 1e-6},  {"ns", 1e-9},
                  {"ps", 1e-12}, {"fs", 1e-15}, {"s", 1.0}};
    const std::string_view timescale(text);
    for (const auto &unit : kUnits) {
        const std::size_t length = std::strlen(unit.name);
        std::uint64_t count = 0;
        if (timescale.size() > length &&
            timescale.compare(timescale.size() - length, length, unit.name) == 0 &&
            sim::ReadWhole(timescale.substr(0, timescale.size() - length), std::uint64_t{1},
                           kLargestTimescale, count)) {
            seconds = static_cast<double>(count) * unit.seconds;
            return true;
        }
    }
    return false;
}

bool Has(const CaptureInfo &info, const std::string &name) {
    return std::find(info.channels.begin(), info.channels.end(), name) != info.channels.end();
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
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string &name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return Runnable(name) ? name : "";
    }
    const char *path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t end = dirs.find(':', from);
        end = end == std::string::npos ? dirs.size() : end;
        const std::string dir = end > from ? dirs.substr(from, end - from) : ".";
        std::string candidate = dir + "/" + name;
        if (Runnable(candidate)) {
            return candidate;
        }
        from = end + 1;
    }
    return "";
}

}  // namespace

CaptureKind SniffCapture(const char *head, std::size_t length) {
    if (length >= 4 && std::memcmp(head, "PK\3\4", 4) == 0) {
        return CaptureKind::kSession;
    }
    if (IsSaleaeHeader(head, length)) {
        return CaptureKind::kSaleaeCsv;
    }
    std::size_t at = 0;
    while (at < length &&
           (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) {
        ++at;
    }
    return at < length && head[at] == '$' ? CaptureKind::kVcd : CaptureKind::kDecoderText;
}

bool ReadVcdHeader(std::FILE *in, CaptureInfo &info, std::string &error) {
    info = CaptureInfo{};
    char word[256];
    std::string timescale;
    enum { kNone, kTimescale, kVar } in_section = kNone;
    int varWord = 0;
    while (std::fscanf(in, "%255s", word) == 1) {
        const std::string w = word;
        if (w == "$enddefinitions") {
            break;
        }
        if (w == "$end") {
            in_section = kNone;
        } else if (w == "$timescale") {
            in_section = kTimescale;
            timescale.clear();
        } else if (w == "$var") {
            in_section = kVar;
            varWord = 0;
        } else if (in_section == kTimescale) {
            timescale += w;
        } else if (in_section == kVar) {
            ++varWord;  // type, width, code, then the name
            if (varWord == 3) {
                info.codes.push_back(w);
            } else if (varWord == 4) {
                info.channels.push_back(w);
            }
        }
    }
    double seconds = 0;
    if (timescale.empty() || !TimescaleSeconds(timescale, seconds)) {
        error = timescale.empty() ? "no $timescale in the dump's header"
                                  : "unreadable $timescale '" + timescale + "'";
        return false;
    }
    info.sampleRate = 1.0 / seconds;
    return true;
}

bool ParseSigrokShow(const std::string &text, CaptureInfo &info, std::string &error) {
    info = CaptureInfo{};
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        sim::Decimal rate;
        if (line.rfind("Samplerate: ", 0) == 0 && rate.Read(std::string_view(line).substr(12)) &&
            rate.Compare(0.0) > 0) {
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
        std::FILE *in = std::fopen(path.c_str(), "r");
        if (in == nullptr) {
            error = "cannot read '" + path + "': " + std::strerror(errno);
            return false;
        }
        const bool good = ReadVcdHeader(in, info, error);
        std::fclose(in);
        if (!good) {
            error = path + ": " + error;
        }
        return good;
    }
    DecoderRun show;
    if (!show.Start({"sigrok-cli", "-i", path, "--show"}, error)) {
        return false;
    }
    std::string text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, show.Out())) > 0;) {
        if (text.size() < 65536) {  // a few lines a channel
            text.append(buffer, n);
        }
    }
    if (!show.Finish(error)) {
        return false;
    }
    if (!ParseSigrokShow(text, info, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ChooseChannels(const CaptureInfo &info, const std::string &scl, const std::string &sda,
                    ChannelChoice &choice, std::string &error, bool decoderNames) {
    for (const std::string *name : {&scl, &sda}) {
        if (decoderNames && name->find_first_of(":= ") != std::string::npos) {
            error = "channel name '" + *name + "' cannot be given to the decoder (':', '=' or ' ')";
            return false;
        }
    }
    if (!scl.empty() || !sda.empty()) {
        choice = {scl.empty() ? "SCL" : scl, sda.empty() ? "SDA" : sda, ""};
        for (const std::string *name : {&choice.scl, &choice.sda}) {
            if (!Has(info, *name)) {
                error =
                    "no channel '" + *name + "' in the capture (it has " + ChannelList(info) + ")";
                return false;
            }
        }
        choice.used = choice.scl + " and " + choice.sda + " (as asked)";
        return true;
    }
    static constexpr const char *kDefaults[][2] = {{"SCL", "SDA"}, {"D0", "D1"}};
    for (const auto &pair : kDefaults) {
        if (Has(info, pair[0]) && Has(info, pair[1])) {
            choice = {pair[0], pair[1],
                      std::string(pair[0]) + " and " + pair[1] + " (the default)"};
            return true;
        }
    }
    error = "no channels SCL and SDA, nor D0 and D1, in the capture (it has " + ChannelList(info) +
            "): name them with --scl and --sda";
    return false;
}

bool ChooseSampleRate(const CaptureInfo &info, double asked, double &rate, std::string &error) {
    if (info.sampleRate > 0 && asked > 0 && std::fabs(asked / info.sampleRate - 1.0) > 1e-6) {
        error = "sample rate " + RateText(asked) + " asked, but the capture was sampled at " +
                RateText(info.sampleRate);
        return false;
    }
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
    char word[256];
    std::string timescale, code[2];
    enum { kNone, kTimescale, kVar, kSkip } section = kNone;
    std::string var[4];
    int varWord = 0;
    while (std::fscanf(vcd, "%255s", word) == 1 && std::strcmp(word, "$enddefinitions") != 0) {
        const std::string w = word;
        if (w == "$end") {
            if (section == kVar && varWord >= 4) {
                for (int line = 0; line < 2; ++line) {
                    code[line] = var[3] == (line == 0 ? scl : sda) ? var[2] : code[line];
                }
            }
            section = kNone;
        } else if (w == "$timescale") {
            section = kTimescale;
        } else if (w == "$var") {
            section = kVar;
            varWord = 0;
        } else if (section == kVar) {
            if (varWord < 4) {
                var[varWord++] = w;  // type, width, code, name: the code may be "$"
            }
        } else if (w[0] == '$') {
            section = kSkip;
        } else if (section == kTimescale) {
            timescale += w;
        }
    }
    double unit = 0;
    if (!TimescaleSeconds(timescale, unit) || code[0].empty() || code[1].empty()) {
        error = "a dump without a timescale or the wires " + scl + " and " + sda;
        return false;
    }
    // The levels at the time being read and at the one before; the decoder
    // sees a start where SDA falls and SCL is high. A transfer cut by the
    // start shows SCL falling and ends in a stop; both lines low at the
    // start are a bus not yet powered, whose edges are no transfer.
    int level[2] = {-1, -1};
    int before[2] = {-1, -1};
    bool first = true, active = false, powered = true;
    long long start = 0, now = 0;
    double stop = -1.0;
    auto settle = [&] {
        const bool known = before[0] >= 0 && before[1] >= 0 && level[0] >= 0 && level[1] >= 0;
        const double at = static_cast<double>(now - start) * unit;
        if (!known && level[0] == 0 && level[1] == 0) {
            powered = false;
        }
        if (known && level[0] == 1 && before[1] == 1 && level[1] == 0) {
            until = active && powered ? stop : -1.0;
            return true;
        }
        active = active || (known && before[0] == 1 && level[0] == 0);
        if (active && stop < 0 && known && level[0] == 1 && before[1] == 0 && level[1] == 1) {
            stop = at;
        }
        before[0] = level[0];
        before[1] = level[1];
        return false;
    };
    bool skipping = false;
    while (std::fscanf(vcd, "%255s", word) == 1) {
        if (skipping || word[0] == '$') {
            // Keywords and comments; $dumpvars and its $end hold values.
            const bool keyword = std::strcmp(word, "$dumpvars") == 0 ||
                                 std::strcmp(word, "$end") == 0 ||
                                 std::strcmp(word, "$dumpall") == 0;
            skipping = skipping ? std::strcmp(word, "$end") != 0 : !keyword;
        } else if (word[0] == '#') {
            long long t = 0;
            if (!sim::ReadWhole(std::string_view(word + 1), 0LL,
                                std::numeric_limits<long long>::max(), t)) {
                error = std::string("a dump whose time '") + word + "' does not read";
                return false;
            }
            if (!first && t != now && settle()) {
                return true;
            }
            start = first ? t : start;
            first = false;
            now = t;
        } else if (word[0] == 'b' || word[0] == 'B' || word[0] == 'r' || word[0] == 'R') {
            if (std::fscanf(vcd, "%255s", word) != 1) {  // a vector's code
                break;
            }
        } else {
            for (int line = 0; line < 2; ++line) {
                if (code[line] == word + 1) {
                    level[line] = word[0] == '1' ? 1 : word[0] == '0' ? 0 : level[line];
                }
            }
        }
    }
    settle();
    return true;
}

bool FindCutAtStart(const std::string &path, CaptureKind kind, const ChannelChoice &channels,
                    double &until, std::string &error) {
    if (kind == CaptureKind::kVcd) {
        std::FILE *in = std::fopen(path.c_str(), "r");
        if (in == nullptr) {
            error = "cannot read '" + path + "': " + std::strerror(errno);
            return false;
        }
        const bool good = ScanCaptureStart(in, channels.scl, channels.sda, until, error);
        std::fclose(in);
        error = good ? "" : path + ": " + error;
        return good;
    }
    // Read until the first start; the rest of the dump is not needed, and the
    // child is stopped when `dump` goes.
    DecoderRun dump;
    if (!dump.Start({"sigrok-cli", "-i", path, "-O", "vcd"}, error)) {
        return false;
    }
    if (!ScanCaptureStart(dump.Out(), channels.scl, channels.sda, until, error)) {
        error = path + ": " + error;
        return false;
    }
    return std::feof(dump.Out()) == 0 || dump.Finish(error);
}

std::vector<std::string> DecoderCommand(const std::string &path, CaptureKind kind,
                                        const ChannelChoice &channels, std::uint64_t downsample) {
    std::vector<std::string> argv = {"sigrok-cli"};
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
    if (out_ != nullptr) {
        std::fclose(out_);
    }
    if (pid_ > 0) {
        // Stopped before its output ended: the child is not needed any more.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (err_ != nullptr) {
        std::fclose(err_);
    }
}

bool DecoderRun::Start(const std::vector<std::string> &argv, std::string &error, int in) {
    name_ = argv.empty() ? "" : argv[0];
    const std::string program = FindProgram(name_);
    if (program.empty()) {
        error = name_ + " not found (install " + name_ + ")";
        return false;
    }
    int pipeEnds[2];
    err_ = std::tmpfile();
    if (err_ == nullptr || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = "cannot run " + name_ + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err_), STDERR_FILENO);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int code = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (code != 0) {
        pid_ = -1;
        close(pipeEnds[0]);
        error = "cannot run " + name_ + ": " + std::strerror(code);
        return false;
    }
    out_ = fdopen(pipeEnds[0], "r");
    if (out_ == nullptr) {
        close(pipeEnds[0]);
        error = "cannot read from " + name_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool DecoderRun::Finish(std::string &error) {
    if (out_ != nullptr) {
        std::fclose(out_);
        out_ = nullptr;
    }
    int status = 0;
    while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    char line[256] = "";
    std::rewind(err_);
    if (std::fgets(line, sizeof line, err_) != nullptr) {
        line[std::strcspn(line, "\r\n")] = '\0';
    }
    error = name_ + " failed (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")" + (line[0] != '\0' ? std::string(": ") + line : std::string());
    return false;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "readback.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "capture.h"
#include "driver_harness.h"
#include "i2ctransfer.h"
#include "made_for.h"
#include "same_file.h"

namespace ar0330::simcli {
namespace {

// A script for a board is one block, which the shell runs only once it has
// read the whole of it: a script cut short (a full disk, a pipe that broke)
// is a syntax error that runs no command, so no start-up is ever half
// replayed. Standard output may be a pipe, so the script cannot be written
// aside and renamed; the block holds whatever the output is. Before the block
// stands only a check of the line ends: a copy saved with CR LF line ends
// (which the shell would run line by line, the block's braces not being
// braces to it) stops there with one line that says so.
constexpr char kScriptOpening[] =
    "#!/bin/sh\n"
    "cr=\n"
    "[ -z \"$cr\" ] || { printf '%s\\n' 'this script has CR LF line ends: convert it with sed -i "
    "\"s/\\r$//\" FILE and run it again' >&2; exit 1; } #\n"
    "{\n"
    "# One block: the shell runs none of it unless it reads all of it.\n";
constexpr char kScriptClosing[] = "}\n";

// The plan of a board's run: the start-up and the host's first frame, a
// reference that gives nothing where it went wrong.
RunPlan BoardPlan(const Options &o, int failedReference) {
    RunPlan plan;
    plan.request = o.request;
    plan.inputs = o.Inputs();
    plan.start = Start::kFirstFrame;
    plan.target = o.target;
    plan.realtime = o.realtime;
    plan.failedReference = failedReference;
    return plan;
}

Board BoardOf(const Options &o) {
    return Board{o.i2cBus, sensor_i2c_addr, sim::chip::kChipVersion, sim::chip::kChipVersionValue};
}

// A script for the board, after the sensor's start-up: its header names what
// it is (`what`, `onBus` the bus), the mode and the request it was made for;
// `body` gives its commands. The driver's lines become comments in it, and
// the block closes after the last of them.
template <typename Body>
int RunBoardScript(const Options &o, const char *what, const char *onBus, Body body) {
    RunPlan plan = BoardPlan(o, kExitFailed);
    plan.preamble = kScriptOpening;
    plan.prefix = "# [driver] ";
    return RunTool(
        plan,
        [&](Run &run) {
            const std::string head =
                std::string("# AR0330 ") + what + " for " + run.host().ModeText() + ", " + onBus +
                " /dev/i2c-" + std::to_string(o.i2cBus) + "\n" +
                MadeForLines(MadeForOf(o, run.host().imageMode)) +
                (run.startUpNote().empty() ? "" : "# note: " + run.startUpNote() + "\n");
            const Board board = BoardOf(o);
            std::fputs(ScriptStart(board, head).c_str(), run.out());
            std::fputs(body(board, run, head).c_str(), run.out());
            return kExitOk;
        },
        [](Run &run) {
            std::fputs(kScriptClosing, run.out());
            return kExitOk;
        });
}

// The capture against what the driver meant, register by register; kExitOk
// when every register meant matches. Registers the start-up leaves alone say
// nothing about it: a capture that only adds some still matches.
int Compared(std::FILE *out, const Capture &meant, const Capture &capture,
             const std::vector<std::uint16_t> &ignore) {
    auto ignored = [&ignore](std::uint16_t reg) {
        return std::find(ignore.begin(), ignore.end(), reg) != ignore.end();
    };
    std::size_t matching = 0, differing = 0, missing = 0, extra = 0;
    auto m = meant.begin();
    auto c = capture.begin();
    while (m != meant.end() || c != capture.end()) {
        const bool onlyMeant = c == capture.end() || (m != meant.end() && m->first < c->first);
        const bool onlyRead = !onlyMeant && (m == meant.end() || c->first < m->first);
        const std::uint16_t reg = onlyMeant ? m->first : c->first;
        if (ignored(reg)) {
            // Listed below with the others left out.
        } else if (onlyMeant) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  missing\n", m->first, m->second);
            ++missing;
        } else if (onlyRead) {
            std::fprintf(out, "  0x%04X               read 0x%04X  extra\n", c->first, c->second);
            ++extra;
        } else if (m->second != c->second) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  read 0x%04X  differs\n", m->first, m->second,
                         c->second);
            ++differing;
        } else {
            ++matching;
        }
        m = onlyRead ? m : std::next(m);
        c = onlyMeant ? c : std::next(c);
    }
    for (const std::uint16_t reg : ignore) {
        const auto mi = meant.find(reg);
        const auto ci = capture.find(reg);
        char meantText[16] = "-";
        char readText[16] = "-";
        if (mi != meant.end()) {
            std::snprintf(meantText, sizeof meantText, "0x%04X", mi->second);
        }
        if (ci != capture.end()) {
            std::snprintf(readText, sizeof readText, "0x%04X", ci->second);
        }
        // A register the run never sets is no register of the driver's.
        std::fprintf(out, "  0x%04X  meant %-6s  read %-6s  ignored%s\n", reg, meantText, readText,
                     mi == meant.end() ? ", not one the driver sets" : "");
    }
    std::fprintf(out, "%zu match, %zu differ, %zu missing, %zu extra", matching, differing, missing,
                 extra);
    if (!ignore.empty()) {
        std::fprintf(out, ", %zu ignored", ignore.size());
    }
    std::fputs("\n", out);
    return differing + missing == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int RunI2cTransfer(const Options &o) {
    return RunBoardScript(o, "start-up", "replayed on",
                          [](const Board &board, const Run &run, const std::string &) {
                              return I2cTransferScript(board, run.startUp(), run.firstFrame());
                          });
}

int RunExpect(const Options &o) {
    return RunBoardScript(o, "read-back", "from",
                          [](const Board &board, const Run &run, const std::string &head) {
                              return ReadBackScript(board, run.leftSet(), head);
                          });
}

int RunCompare(const Options &options) {
    // A bad capture is refused before the platform is touched.
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    if (!NotOwnOutput(options.Inputs(), error) ||
        !ReadCapture(options.comparePath, capture, error, &comments)) {
        return UsageError(error);
    }
    Options o = options;
    bool headerFound = false;
    if (!TakeCaptureHeader(o.comparePath, comments, o, error, &headerFound)) {
        return UsageError(error);
    }
    // A read-back that read nothing (a failed chip check, a broken pipe) is
    // no board whose registers are all missing.
    if (capture.empty()) {
        return UsageError(NoRegisterLine(o.comparePath));
    }
    // A run that went wrong gives no verdict on the board.
    return RunTool(BoardPlan(o, kExitBadArguments), [&](Run &run) {
        std::fprintf(run.out(), "AR0330 %s of %s, at %s fps: %zu registers set, '%s' holds %zu\n",
                     o.request.firstFrame ? "start-up and first frame" : "start-up",
                     run.host().ModeText().c_str(), FpsText(o.request.fps).c_str(),
                     run.leftSet().size(), o.comparePath.c_str(), capture.size());
        for (const std::string &note :
             {AssumedRequest(o.comparePath, headerFound, o), run.startUpNote()}) {
            if (!note.empty()) {
                std::fprintf(run.out(), "  note: %s\n", note.c_str());
            }
        }
        return Compared(run.out(), run.leftSet(), capture, o.ignore);
    });
}

}  // namespace ar0330::simcli

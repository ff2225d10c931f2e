// SPDX-License-Identifier: MIT
#include "compare.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "board_script.h"
#include "capture.h"
#include "decimal.h"
#include "made_for.h"

namespace ar0330::simcli {
namespace {

std::vector<NamedFile> Inputs(const CompareOptions &o) {
    return {{"the capture", o.path}};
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

int RunCompare(const CompareOptions &options) {
    // A bad capture is refused before the platform is touched.
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    if (!NotOwnOutput(Inputs(options), error) ||
        !ReadCapture(options.path, capture, error, &comments)) {
        return UsageError(error);
    }
    RequestOptions request = options.request;
    bool headerFound = false;
    if (!TakeCaptureHeader(options.path, comments, request, error, &headerFound)) {
        return UsageError(error);
    }
    // A read-back that read nothing (a failed chip check, a broken pipe) is
    // no board whose registers are all missing.
    if (capture.empty()) {
        return UsageError(NoRegisterLine(options.path));
    }
    // A run that went wrong gives no verdict on the board.
    const Request &r = request.request;
    return RunTool(
        BoardPlan(r, options.realtime, Inputs(options), kExitBadArguments), [&](Run &run) {
            std::fprintf(run.out(),
                         "AR0330 %s of %s, at %s fps: %zu registers set, '%s' holds %zu\n",
                         r.firstFrame ? "start-up and first frame" : "start-up",
                         run.host().ModeText().c_str(), sim::ShownNumber(r.fps).c_str(),
                         run.leftSet().size(), options.path.c_str(), capture.size());
            for (const std::string &note :
                 {AssumedRequest(options.path, headerFound, request), run.startUpNote()}) {
                if (!note.empty()) {
                    std::fprintf(run.out(), "  note: %s\n", note.c_str());
                }
            }
            return Compared(run.out(), run.leftSet(), capture, options.ignore);
        });
}

}  // namespace ar0330::simcli

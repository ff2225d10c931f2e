// SPDX-License-Identifier: MIT
// ar0330-sim compare: a board's capture against the registers the driver's
// start-up and the host's first frame leave set on the simulated chip.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board_script.h"
#include "bringup_options.h"
#include "capture_file.h"
#include "decimal.h"
#include "format.h"
#include "option_values.h"

namespace ar0330::simcli {
namespace {

struct CompareOptions {
    RequestOptions request;  // the parts it does not name come from the header
    bool realtime = false;
    std::string path;  // the capture, "-" for standard input
    // Registers left out (a board changes them by itself), in the order given.
    std::vector<std::uint16_t> ignore;
};

// A register's value in a capture, "-" where it holds none.
std::string ValueIn(const Capture &capture, std::uint16_t reg) {
    const auto found = capture.find(reg);
    return found == capture.end() ? "-" : Format("0x%04X", found->second);
}

// The capture against what the driver meant, register by register; kExitOk
// when every register meant matches. Registers the start-up leaves alone say
// nothing about it: a capture that only adds some still matches.
int Compared(std::FILE *out, const Capture &meant, const Capture &capture,
             const std::vector<std::uint16_t> &ignore) {
    // Every register of either, in order.
    Capture either = meant;
    either.insert(capture.begin(), capture.end());
    std::size_t matching = 0, differing = 0, missing = 0, extra = 0;
    for (const auto &entry : either) {
        const std::uint16_t reg = entry.first;
        const auto m = meant.find(reg);
        const auto c = capture.find(reg);
        if (std::find(ignore.begin(), ignore.end(), reg) != ignore.end()) {
            // Listed below with the others left out.
        } else if (c == capture.end()) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  missing\n", reg, m->second);
            ++missing;
        } else if (m == meant.end()) {
            std::fprintf(out, "  0x%04X               read 0x%04X  extra\n", reg, c->second);
            ++extra;
        } else if (m->second != c->second) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  read 0x%04X  differs\n", reg, m->second,
                         c->second);
            ++differing;
        } else {
            ++matching;
        }
    }
    for (const std::uint16_t reg : ignore) {
        // A register the run never sets is no register of the driver's.
        std::fprintf(out, "  0x%04X  meant %-6s  read %-6s  ignored%s\n", reg,
                     ValueIn(meant, reg).c_str(), ValueIn(capture, reg).c_str(),
                     meant.count(reg) == 0 ? ", not one the driver sets" : "");
    }
    std::fprintf(out, "%zu match, %zu differ, %zu missing, %zu extra", matching, differing, missing,
                 extra);
    if (!ignore.empty()) {
        std::fprintf(out, ", %zu ignored", ignore.size());
    }
    std::fputs("\n", out);
    return differing + missing == 0 ? kExitOk : kExitFailed;
}

// Exit status: 0 when every register meant matches, 1 when any differs or is
// missing, 2 for a bad capture or a run that went wrong.
int RunCompare(const CompareOptions &options) {
    // A bad capture is refused before the platform is touched; a read-back
    // that read nothing (a failed chip check, a broken pipe) is no board
    // whose registers are all missing.
    Capture capture;
    RequestOptions request = options.request;
    std::string assumed;
    if (const int code = ReadCaptureFile(options.path, capture, request, assumed)) {
        return code;
    }
    // A run that went wrong gives no verdict on the board.
    const Request &r = request.request;
    return RunTool(
        BoardPlan(r, options.realtime, {{"the capture", options.path}}, kExitBadArguments),
        [&](Run &run) {
            std::fprintf(run.out(),
                         "AR0330 %s of %s, at %s fps: %zu registers set, '%s' holds %zu\n",
                         r.firstFrame ? "start-up and first frame" : "start-up",
                         run.host().ModeText().c_str(), sim::ShownNumber(r.fps).c_str(),
                         run.leftSet().size(), options.path.c_str(), capture.size());
            for (const std::string &note : {assumed, run.startUpNote()}) {
                if (!note.empty()) {
                    std::fprintf(run.out(), "  note: %s\n", note.c_str());
                }
            }
            return Compared(run.out(), run.leftSet(), capture, options.ignore);
        });
}

}  // namespace

void AddCompareTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<CompareOptions>();
    CLI::App *compare = app.add_subcommand(
        "compare",
        "A board's capture against what the driver meant. It compares the capture with the "
        "registers the start-up and the first frame leave set, for the request in the "
        "capture's header where the options name none.");
    compare->footer(CaptureFormat() +
                    "\nExit status: 0 when every register matches (registers the capture holds "
                    "beyond them are listed), 1 when any differs or is missing, 2 for bad "
                    "options, a bad capture file (one with no register line too) or one taken "
                    "for another request.");
    AddFile(*compare, "FILE", "the capture, \"-\" for standard input", o->path)->required();
    AddRequestOptions(*compare, o->request);
    AddStartUpOptions(*compare, o->request.request, o->realtime);
    AddValue(*compare, "--ignore", "ADDR[,ADDR...]",
             "leave out these registers (a board changes them by itself) and list them in the "
             "report; in hex, as a list or one by one",
             "register list", "each once",
             [o](const std::string &v) { return ParseAddressList(v, o->ignore); })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    compare->callback([o, &status] { status = RunCompare(*o); });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "board_script.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "format.h"
#include "made_for.h"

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

namespace chip = sim::chip;

// The start of either script: `head` (comment lines), then a check that the
// chip on the board reads the AR0330's version, which stops the script with
// one line on standard error and status 1 otherwise.
std::string ScriptStart(const Board &board, const std::string &head) {
    // i2ctransfer prints the bytes it read as "0xhh 0xll" on one line.
    const std::string expected =
        Format("0x%02x 0x%02x", chip::kChipVersionValue >> 8, chip::kChipVersionValue & 0xFF);
    return head + "set -e\n" +
           Format(
               "# The chip must be an AR0330: register 0x%04X holds its version, 0x%04X.\n"
               "chip=$(%s) || chip='no answer'\n"
               "if [ \"$chip\" != '%s' ]; then\n"
               "    echo \"$0: the chip at 0x%02x on /dev/i2c-%d is not an AR0330: register "
               "0x%04X reads $chip, not %s\" >&2\n"
               "    exit 1\n"
               "fi\n",
               chip::kChipVersion, chip::kChipVersionValue,
               I2cTransferRead(board, chip::kChipVersion).c_str(), expected.c_str(),
               board.deviceAddress >> 1, board.bus, chip::kChipVersion, expected.c_str());
}

}  // namespace

std::string I2cTransferRead(const Board &board, std::uint16_t reg) {
    return Format("i2ctransfer -y %d w2@0x%02x 0x%02x 0x%02x r2", board.bus,
                  board.deviceAddress >> 1, reg >> 8, reg & 0xFF);
}

std::string I2cTransferWrites(const Board &board, const std::vector<sim::BusStep> &steps) {
    std::string script;
    for (const sim::BusStep &step : steps) {
        // Pauses are whole milliseconds; a sleep of whole seconds never
        // makes one shorter.
        const unsigned long long ms = step.pauseNs / 1000000u;
        script += step.pause ? Format("pause %llu.%03llu %llu\n", ms / 1000u, ms % 1000u,
                                      (ms + 999u) / 1000u)
                             : Format("i2ctransfer -y %d w4@0x%02x 0x%02x 0x%02x 0x%02x 0x%02x\n",
                                      board.bus, board.deviceAddress >> 1, step.reg >> 8,
                                      step.reg & 0xFF, step.value >> 8, step.value & 0xFF);
    }
    return script;
}

RunPlan BoardPlan(const Request &request, bool realtime, std::vector<NamedFile> inputs,
                  int failedReference) {
    RunPlan plan;
    plan.request = request;
    plan.inputs = std::move(inputs);
    plan.start = Start::kFirstFrame;
    plan.realtime = realtime;
    plan.failedReference = failedReference;
    return plan;
}

void AddBoardScriptTool(CLI::App &tool, int &status, const std::string &footer, const char *what,
                        const char *onBus, BoardScriptBody body) {
    struct Options {
        RequestOptions request;
        bool realtime = false;
        int bus = 0;
    };
    const auto o = std::make_shared<Options>();
    tool.footer(footer +
                "\nExit status: 0 on success, 2 for bad options or a request the driver refuses, 1 "
                "when the run fails.");
    AddRequestOptions(tool, o->request);
    AddStartUpOptions(tool, o->request.request, o->realtime);
    AddBusOption(tool, o->bus);
    tool.callback([o, &status, what, onBus, body] {
        const Request &request = o->request.request;
        RunPlan plan = BoardPlan(request, o->realtime, {}, kExitFailed);
        plan.preamble = kScriptOpening;
        plan.prefix = "# [driver] ";
        status = RunTool(
            plan,
            [&](Run &run) {
                const std::string head =
                    std::string("# AR0330 ") + what + " for " + run.host().ModeText() + ", " +
                    onBus + " /dev/i2c-" + std::to_string(o->bus) + "\n" +
                    MadeForLines(request, run.host().imageMode) +
                    (run.startUpNote().empty() ? "" : "# note: " + run.startUpNote() + "\n");
                const Board board{o->bus, run.host().deviceAddress};
                std::fputs(ScriptStart(board, head).c_str(), run.out());
                std::fputs(body(board, run, head).c_str(), run.out());
                return kExitOk;
            },
            [](Run &run) {
                std::fputs(kScriptClosing, run.out());
                return kExitOk;
            });
    });
}

}  // namespace ar0330::simcli

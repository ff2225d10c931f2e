// SPDX-License-Identifier: MIT
// ar0330-sim script: the start-up and the host's first frame as a shell
// script of i2ctransfer commands for a board.
#include <memory>
#include <string>

#include "ar0330_chip.h"
#include "board_script.h"
#include "bringup_options.h"
#include "request_options.h"

namespace ar0330::simcli {
namespace {

struct ScriptOptions {
    RequestOptions request;
    bool realtime = false;
    int i2cBus = 0;
};

}  // namespace

void AddScriptTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<ScriptOptions>();
    CLI::App *script = app.add_subcommand(
        "script",
        "The start-up and the host's first frame as i2ctransfer commands for a board. The shell "
        "script replays the start-up sequence, then the sync-table writes of the first frame "
        "for the frame rate and the first exposure; it first checks that " +
            Hex(sim::chip::kChipVersion, 4) + " reads the AR0330's version, " +
            Hex(sim::chip::kChipVersionValue, 4) + ".");
    script->footer(BusMapping() +
                   "\nExit status: 0 on success, 2 for bad options or a request the driver "
                   "refuses, 1 when the run fails.");
    AddRequestOptions(*script, o->request);
    AddStartUpOptions(*script, o->request.request, o->realtime);
    AddBusOption(*script, o->i2cBus);
    script->callback([o, &status] {
        status =
            RunBoardScript(o->request.request, o->realtime, o->i2cBus, "start-up", "replayed on",
                           [](const Board &board, const Run &run, const std::string &) {
                               return I2cTransferScript(board, run.startUp(), run.firstFrame());
                           });
    });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim script: the start-up and the host's first frame as a shell
// script of i2ctransfer commands for a board.
#include "ar0330_chip.h"
#include "board_script.h"
#include "bringup_options.h"

namespace ar0330::simcli {

void AddScriptTool(CLI::App &app, int &status) {
    AddBoardScriptTool(
        *app.add_subcommand(
            "script",
            "The start-up and the host's first frame as i2ctransfer commands for a board. The "
            "shell script replays the start-up sequence, then the sync-table writes of the first "
            "frame for the frame rate and the first exposure; it first checks that " +
                Hex(sim::chip::kChipVersion, 4) + " reads the AR0330's version, " +
                Hex(sim::chip::kChipVersionValue, 4) + "."),
        status, BusMapping(), "start-up", "replayed on",
        [](const Board &board, const Run &run, const std::string &) {
            return I2cTransferScript(board, run.startUp(), run.firstFrame());
        });
}

}  // namespace ar0330::simcli

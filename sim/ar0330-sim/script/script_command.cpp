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
        // The start-up, then the host's first frame (may be empty). A pause
        // sleeps the fraction of a second where sleep takes fractions, else
        // whole seconds, rounded up: probed once, a board whose sleep takes
        // whole seconds only gets the second argument.
        [](const Board &board, const Run &run, const std::string &) {
            return "if sleep 0.001 2>/dev/null; then\n"
                   "    pause() { sleep \"$1\"; }\n"
                   "else\n"
                   "    pause() { sleep \"$2\"; }\n"
                   "fi\n" +
                   I2cTransferWrites(board, run.startUp()) +
                   (run.firstFrame().empty()
                        ? ""
                        : "# The host's first frame: the sync-table entries it writes.\n" +
                              I2cTransferWrites(board, run.firstFrame()));
        });
}

}  // namespace ar0330::simcli

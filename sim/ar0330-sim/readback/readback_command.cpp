// SPDX-License-Identifier: MIT
// ar0330-sim readback: a shell script that reads back from a board every
// register the start-up and the host's first frame leave set, as a capture.
#include "board_script.h"
#include "bringup_options.h"

namespace ar0330::simcli {

void AddReadbackTool(CLI::App &app, int &status) {
    AddBoardScriptTool(
        *app.add_subcommand(
            "readback",
            "A script that reads those registers back from a board as a capture. It reads back "
            "with i2ctransfer every register the start-up and the first frame leave set and "
            "prints a capture, the value the driver meant in a comment."),
        status, BusMapping() + "\n" + CaptureFormat(), "read-back", "from",
        [](const Board &board, const Run &run, const std::string &head) {
            return ReadBackScript(board, run.leftSet(), head);
        });
}

}  // namespace ar0330::simcli

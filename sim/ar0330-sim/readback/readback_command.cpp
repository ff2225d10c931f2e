// SPDX-License-Identifier: MIT
// ar0330-sim readback: a shell script that reads back from a board every
// register the start-up and the host's first frame leave set, as a capture.
#include "board_script.h"
#include "bringup_options.h"
#include "format.h"

namespace ar0330::simcli {

void AddReadbackTool(CLI::App &app, int &status) {
    AddBoardScriptTool(
        *app.add_subcommand(
            "readback",
            "A script that reads those registers back from a board as a capture. It reads back "
            "with i2ctransfer every register the start-up and the first frame leave set and "
            "prints a capture, the value the driver meant in a comment."),
        status, BusMapping() + "\n" + CaptureFormat(), "read-back", "from",
        // The capture's header, then each register read back, a 2-byte address
        // write and a 2-byte read in one transfer, as a capture line
        // "0xADDR 0xVALUE", the value meant in a comment beside it. The value
        // is the two bytes read, most significant first.
        [](const Board &board, const Run &run, const std::string &head) {
            std::string script =
                "# Prints one register a line, \"0xADDR 0xVALUE\", for ar0330-sim compare.\n"
                "show() {\n"
                "    if [ $# -ne 3 ]; then\n"
                "        echo \"read-back of $1: unexpected answer '$2 $3 $4'\" >&2\n"
                "        exit 1\n"
                "    fi\n"
                "    printf '%s 0x%02X%02X\\n' \"$1\" \"$2\" \"$3\"\n"
                "}\n"
                "cat <<'EOF'\n" +
                head + "EOF\n";
            for (const auto &[reg, value] : run.leftSet()) {
                script += Format("show 0x%04X $(%s)  # 0x%04X\n", reg,
                                 I2cTransferRead(board, reg).c_str(), value);
            }
            return script;
        });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim decode: the command line of the explanation of a capture.
#include <memory>
#include <string>

#include "bringup_options.h"
#include "decode.h"

namespace ar0330::simcli {

void AddDecodeTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<DecodeOptions>();
    CLI::App *decode = app.add_subcommand(
        "decode",
        "A capture or a state file explained. Window, frame and line length, integration time, "
        "gains, reset and streaming, and every other register as it is, for the request in "
        "the capture's header where the options name none.");
    decode->footer(CaptureFormat() +
                   "\nExit status: 0 on success, 2 for bad options or a bad capture file (one "
                   "with no register line too).");
    AddFile(*decode, "FILE", "the capture, \"-\" for standard input", o->path)->required();
    AddRequestOptions(*decode, o->request);
    decode->callback([o, &status] { status = RunDecode(*o); });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim readback: a shell script that reads back from a board every
// register the start-up and the host's first frame leave set, as a capture.
#include <memory>
#include <string>

#include "board_script.h"
#include "bringup_options.h"
#include "request_options.h"

namespace ar0330::simcli {
namespace {

struct ReadbackOptions {
    RequestOptions request;
    bool realtime = false;
    int i2cBus = 0;
};

}  // namespace

void AddReadbackTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<ReadbackOptions>();
    CLI::App *readback = app.add_subcommand(
        "readback",
        "A script that reads those registers back from a board as a capture. It reads back "
        "with i2ctransfer every register the start-up and the first frame leave set and prints "
        "a capture, the value the driver meant in a comment.");
    readback->footer(BusMapping() + "\n" + CaptureFormat() +
                     "\nExit status: 0 on success, 2 for bad options or a request the driver "
                     "refuses, 1 when the run fails.");
    AddRequestOptions(*readback, o->request);
    AddStartUpOptions(*readback, o->request.request, o->realtime);
    AddBusOption(*readback, o->i2cBus);
    readback->callback([o, &status] {
        status = RunBoardScript(o->request.request, o->realtime, o->i2cBus, "read-back", "from",
                                [](const Board &board, const Run &run, const std::string &head) {
                                    return ReadBackScript(board, run.leftSet(), head);
                                });
    });
}

}  // namespace ar0330::simcli

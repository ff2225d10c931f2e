// SPDX-License-Identifier: MIT
// A board's run: the real driver's start-up and the host's first frame on
// the simulated bus, which the scripts for a board (script, readback) replay
// and compare judges a capture against; what the sensor should hold
// afterwards is what the simulated chip holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command_line.h"
#include "driver_harness.h"
#include "i2ctransfer.h"
#include "request.h"
#include "same_file.h"

namespace ar0330::simcli {

// The run's plan: the start-up and the host's first frame, a reference that
// gives nothing where it went wrong, but ends with `failedReference`.
RunPlan BoardPlan(const Request &request, bool realtime, std::vector<NamedFile> inputs,
                  int failedReference);

// A tool that prints the script for a board on /dev/i2c-N after the
// sensor's start-up (script, readback): its options name the request, the
// start-up and the bus, its help ends with `footer` and the exit statuses.
// The script is a shell script of one block: its header names what it is
// (`what`, `onBus` the bus), the mode and the request it was made for,
// `body` gives its commands, and the driver's lines stand in it as comments.
using BoardScriptBody =
    std::function<std::string(const Board &board, const Run &run, const std::string &head)>;
void AddBoardScriptTool(CLI::App &tool, int &status, const std::string &footer, const char *what,
                        const char *onBus, BoardScriptBody body);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// A board's run: the real driver's start-up and the host's first frame on
// the simulated bus, which the scripts for a board (script, readback) replay
// and compare judges a capture against; what the sensor should hold
// afterwards is what the simulated chip holds. The scripts replay the bus
// traffic with i2c-tools' i2ctransfer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bus_step.h"
#include "command_line.h"
#include "driver_harness.h"
#include "request.h"
#include "same_file.h"

namespace ar0330::simcli {

// Where a script runs: the bus, and the driver's 8-bit address of the sensor
// on it (i2ctransfer takes the 7-bit one).
struct Board {
    int bus = 0;
    std::uint8_t deviceAddress = 0;
};

// The transfer that reads one register: its 2-byte address written, 2 bytes
// read after a repeated start. i2ctransfer prints the bytes it read as
// "0xhh 0xll" on one line.
std::string I2cTransferRead(const Board &board, std::uint16_t reg);
// Shell-script lines of bus steps, one per step: a 4-byte write, address and
// value most significant byte first as on the wire, or a pause, "pause"
// taking the fraction of a second and the whole seconds rounded up.
std::string I2cTransferWrites(const Board &board, const std::vector<sim::BusStep> &steps);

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

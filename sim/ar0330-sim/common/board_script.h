// SPDX-License-Identifier: MIT
// A board's run: the real driver's start-up and the host's first frame on
// the simulated bus, which the scripts for a board (script, readback) replay
// and compare judges a capture against; what the sensor should hold
// afterwards is what the simulated chip holds. The scripts replay the bus
// traffic with i2c-tools' i2ctransfer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// A shell-script body of the start-up and then the host's first frame (may
// be empty), one line per step: a 4-byte write, address and value most
// significant byte first as on the wire, or a pause. A pause sleeps the
// fraction of a second where sleep takes fractions, else whole seconds,
// rounded up.
std::string I2cTransferScript(const Board &board, const std::vector<sim::BusStep> &startUp,
                              const std::vector<sim::BusStep> &firstFrame);

// A shell-script body that prints `captureHead` (comment lines), then reads
// each register back, a 2-byte address write and a 2-byte read in one
// transfer, and prints a capture line "0xADDR 0xVALUE" for it; the value
// meant stands in a comment beside each.
std::string ReadBackScript(const Board &board,
                           const std::map<std::uint16_t, std::uint16_t> &registers,
                           const std::string &captureHead);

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

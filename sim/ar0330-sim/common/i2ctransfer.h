// SPDX-License-Identifier: MIT
// Replays of bus traffic on a real board with i2c-tools' i2ctransfer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bus_step.h"

namespace ar0330::simcli {

// Where a script runs: the bus, and the driver's 8-bit address of the sensor
// on it (i2ctransfer takes the 7-bit one).
struct Board {
    int bus = 0;
    std::uint8_t deviceAddress = 0;
};

// The start of either script: `head` (comment lines), then a check that the
// chip on the board reads the AR0330's version, which stops the script with
// one line on standard error and status 1 otherwise.
std::string ScriptStart(const Board &board, const std::string &head);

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

}  // namespace ar0330::simcli

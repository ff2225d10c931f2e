// SPDX-License-Identifier: MIT
// The options the bring-up tools share (script, readback, compare, and wire's
// --sequence), and the facts their help states.
#pragma once

#include "command_line.h"
#include "options.h"

namespace ar0330::simcli {

// --realtime, --sequence and --start-up-only; --i2c-bus where the tool
// prints commands for a bus.
void AddBringUpOptions(CLI::App &tool, Options &options, bool withBus);
void AddSequenceOption(CLI::App &tool, Options &options);

// How the scripts map the driver's bus onto i2ctransfer, and the capture
// format, with the chip's numbers, for the tools' help; a number "0x301A".
std::string BusMapping();
std::string CaptureFormat();
std::string Hex(unsigned value, int digits);

}  // namespace ar0330::simcli

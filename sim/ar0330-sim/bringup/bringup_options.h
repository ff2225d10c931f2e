// SPDX-License-Identifier: MIT
// The options the bring-up tools share (script, readback, compare), and
// their usage lines.
#pragma once

#include "command_line.h"
#include "options.h"

namespace ar0330::simcli {

// --realtime, --sequence and --start-up-only; --i2c-bus where the tool
// prints commands for a bus.
void AddBringUpOptions(CommandLine &line, Options &options, bool withBus);
void AddSequenceOption(CommandLine &line, Options &options);

// Their usage lines, --i2c-bus last.
extern const char kBringUpUsage[];
extern const char kBusUsage[];
// How the scripts map the driver's bus onto i2ctransfer, and the capture
// format, with the chip's numbers to fill in (WithChipFacts).
extern const char kBusMappingUsage[];
extern const char kCaptureFormatUsage[];

}  // namespace ar0330::simcli

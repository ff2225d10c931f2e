// SPDX-License-Identifier: MIT
// The options the tools share: the request the driver is configured for,
// which every tool takes, and those of the tools for a board (script,
// readback, compare, and wire's --sequence), with the facts their help states.
#pragma once

#include <string>

#include "command_line.h"
#include "request.h"

namespace ar0330::simcli {

// --size, --fps and --wdr.
void AddRequestOptions(CLI::App &tool, RequestOptions &options);
// What --fps and --min-fps take: the driver's frame rates.
std::string FrameRates();

// --sequence: an exported start-up sequence in place of the one sensor_init runs.
void AddSequenceOption(CLI::App &tool, Request &request);
// --realtime, --sequence and --start-up-only: how the run starts the sensor.
void AddStartUpOptions(CLI::App &tool, Request &request, bool &realtime);
// --i2c-bus: the bus a board's script runs on.
void AddBusOption(CLI::App &tool, int &bus);

// How the scripts map the driver's bus onto i2ctransfer, and the capture
// format, with the chip's numbers, for the tools' help; a number "0x301A".
std::string BusMapping();
std::string CaptureFormat();
std::string Hex(unsigned value, int digits);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The options every tool takes: the request the driver is configured for.
#pragma once

#include <string>

#include "command_line.h"
#include "options.h"

namespace ar0330::simcli {

// --size, --fps and --wdr; the tools whose input names a request (a capture's
// header) take the parts these do not name from it.
void AddRequestOptions(CLI::App &tool, Options &options);

// What --fps and --min-fps take: the driver's frame rates.
std::string FrameRates();

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The options every tool takes: the request the driver is configured for.
#pragma once

#include <string>

#include "command_line.h"
#include "request.h"

namespace ar0330::simcli {

// --size, --fps and --wdr.
void AddRequestOptions(CLI::App &tool, RequestOptions &options);

// What --fps and --min-fps take: the driver's frame rates.
std::string FrameRates();

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The options every tool takes: the request the driver is configured for.
#pragma once

#include "command_line.h"
#include "options.h"

namespace ar0330::simcli {

// --size, --fps and --wdr; the tools whose input names a request (a capture's
// header) take the parts these do not name from it.
void AddRequestOptions(CommandLine &line, Options &options);

// The usage lines of those options.
extern const char kRequestUsage[];

}  // namespace ar0330::simcli

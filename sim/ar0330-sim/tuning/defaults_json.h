// SPDX-License-Identifier: MIT
// The defaults as JSON, schema ar0330-defaults/1 (docs/defaults-json.md).
#pragma once

#include <string>

#include "driver_harness.h"
#include "options.h"

namespace ar0330::simcli {

std::string DefaultsJson(const Options &options, const HostSide &host);

}  // namespace ar0330::simcli

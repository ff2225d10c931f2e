// SPDX-License-Identifier: MIT
// The defaults as JSON, schema ar0330-defaults/1 (docs/defaults-json.md).
#pragma once

#include <string>

#include "driver_harness.h"
#include "request.h"

namespace ar0330::simcli {

std::string DefaultsJson(const Request &request, const HostSide &host);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The defaults as text, grouped as a tuning engineer reads them.
#pragma once

#include <cstdio>

#include "driver_harness.h"
#include "request.h"

namespace ar0330::simcli {

void PrintDefaults(std::FILE *out, const Request &request, const HostSide &host);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The defaults as text, grouped as a tuning engineer reads them.
#pragma once

#include <cstdio>

#include "driver_harness.h"
#include "request.h"

namespace ar0330::simcli {

// In WDR, `linear` (the host side of the same request in linear operation)
// sets what WDR changes beside it.
void PrintDefaults(std::FILE *out, const Request &request, const HostSide &host,
                   const HostSide *linear = nullptr);

}  // namespace ar0330::simcli

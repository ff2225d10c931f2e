// SPDX-License-Identifier: MIT
// --defaults and --json: every default the driver hands the host for the
// chosen size, frame rate and WDR mode, as text grouped for a tuning engineer
// and as JSON (schema in docs/defaults-json.md). --plot-curves draws the tone
// curves of the same records.
#pragma once

#include "options.h"

namespace ar0330::simcli {

// Returns the exit status.
int RunDefaults(const Options &options);

}  // namespace ar0330::simcli

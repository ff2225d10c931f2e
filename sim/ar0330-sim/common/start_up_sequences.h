// SPDX-License-Identifier: MIT
// The driver's exported start-up sequences by name, for --sequence and a
// script header's "sequence" line.
#pragma once

#include <string>

namespace ar0330::simcli {

// The sequence of that name (and its function in `run`), or null.
const char *FindSequence(const std::string &name, void (**run)(void));

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The driver's exported start-up sequences by name, for --sequence and a
// script header's "sequence" line.
#pragma once

#include <string>
#include <vector>

#include "request.h"

namespace ar0330::simcli {

// The sequence of that name (and its function in `run`), or null.
const char *FindSequence(const std::string &name, void (**run)(void));
// `base` with each named sequence in turn, at the size of the image mode it
// starts (a _mipi one at the size its name gives).
std::vector<Request> SequenceRequests(const Request &base);

}  // namespace ar0330::simcli

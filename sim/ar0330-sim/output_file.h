// SPDX-License-Identifier: MIT
// Output files appear whole or not at all: the text goes to a temporary file
// beside the requested one, which is renamed over it once fully written.
#pragma once

#include <string>

namespace ar0330::simcli {

// On failure sets error to "cannot write 'PATH': reason" and leaves no file
// behind under the requested name (an older file of that name stays as it was).
bool WriteFileWhole(const std::string &path, const std::string &text, std::string &error);

}  // namespace ar0330::simcli

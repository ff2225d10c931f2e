// SPDX-License-Identifier: MIT
// How ar0330-sim ends: its exit statuses and its one error line.
#pragma once

#include <string>

namespace ar0330::simcli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadArguments = 2;

// Prints "ar0330-sim: message" on standard error, after what went before on
// standard output, and returns code.
int ReportError(int code, const std::string &message);
// A bad command line or input file: ReportError with kExitBadArguments.
int UsageError(const std::string &message);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// How ar0330-sim ends: its exit statuses and its one error line.
#pragma once

#include <cstdio>
#include <string>

namespace ar0330::simcli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadArguments = 2;

// Prints "ar0330-sim: message" on standard error, after what went before on
// standard output, with any control byte escaped, and returns code.
int ReportError(int code, const std::string &message);
// A bad command line or input file: ReportError with kExitBadArguments.
inline int UsageError(const std::string &message) {
    return ReportError(kExitBadArguments, message);
}

// The end of what a run writes to `stream`, standard output or the stream
// that stands for it: flushed and checked. A write that failed on the way
// (`error`: its errno where it is known, else 0) or at the flush is reported
// once, "cannot write standard output: reason", and makes the run's status
// kExitFailed; otherwise returns code.
int FinishStream(std::FILE *stream, int code, int error = 0);

}  // namespace ar0330::simcli

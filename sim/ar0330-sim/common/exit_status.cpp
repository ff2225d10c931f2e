// SPDX-License-Identifier: MIT
#include "exit_status.h"

#include <cstdio>

namespace ar0330::simcli {

int ReportError(int code, const std::string &message) {
    std::fflush(nullptr);
    std::fprintf(stderr, "ar0330-sim: %s\n", message.c_str());
    return code;
}

int UsageError(const std::string &message) {
    return ReportError(kExitBadArguments, message);
}

}  // namespace ar0330::simcli

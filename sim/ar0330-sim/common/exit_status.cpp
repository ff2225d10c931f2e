// SPDX-License-Identifier: MIT
#include "exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ar0330::simcli {

int ReportError(int code, const std::string &message) {
    std::fflush(nullptr);
    std::fprintf(stderr, "ar0330-sim: %s\n", message.c_str());
    return code;
}

int UsageError(const std::string &message) {
    return ReportError(kExitBadArguments, message);
}

int FinishStream(std::FILE *stream, int code, int error) {
    // Said once, however many streams stand for standard output.
    static bool reported = false;
    errno = 0;
    if (std::fflush(stream) != 0 && error == 0) {
        error = errno;
    }
    if (!std::ferror(stream)) {
        return code;
    }
    if (!reported) {
        reported = true;
        const char *reason = error != 0 ? std::strerror(error) : "a write failed";
        std::fprintf(stderr, "ar0330-sim: cannot write standard output: %s\n", reason);
    }
    return kExitFailed;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "exit_status.h"

#include <poll.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "quoted_name.h"

namespace ar0330::simcli {

int ReportError(int code, const std::string &message) {
    // A name in the message (a file's, a channel's) may hold any control
    // byte: escaped as the names of outputs are, so the error stays one line.
    std::string line;
    for (const char c : message) {
        line += std::iscntrl(static_cast<unsigned char>(c)) ? sim::EscapedName(std::string(1, c))
                                                            : std::string(1, c);
    }
    std::fflush(nullptr);
    std::fprintf(stderr, "ar0330-sim: %s\n", line.c_str());
    return code;
}

namespace {

// Why a stream's earlier write failed, where its descriptor still tells: a
// descriptor no longer open, or a pipe whose reader is gone; 0 otherwise.
int CauseOf(std::FILE *stream) {
    const int fd = fileno(stream);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        return EBADF;
    }
    pollfd end{fd, POLLOUT, 0};
    const bool readerGone =
        S_ISFIFO(info.st_mode) && poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0;
    return readerGone ? EPIPE : 0;
}

}  // namespace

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
        error = error != 0 ? error : CauseOf(stream);
        const char *reason = error != 0 ? std::strerror(error) : "a write failed";
        std::fprintf(stderr, "ar0330-sim: cannot write standard output: %s\n", reason);
    }
    return kExitFailed;
}

}  // namespace ar0330::simcli

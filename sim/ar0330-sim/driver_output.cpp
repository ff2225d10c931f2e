// SPDX-License-Identifier: MIT
#include "driver_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ar0330::simcli {

// Points descriptor 1 at a temporary file, so that what is printed to stdout collects there, and
// copies it line by line behind a prefix to a stream on a duplicate of the original descriptor.
// Open comes first and Drain then runs as often as wanted. The destructor drains the rest before
// it restores descriptor 1, since text flushed later would reach the original output without a
// prefix.
DriverOutput::~DriverOutput() {
    if (savedStdout_ < 0) {
        return;
    }
    Drain();
    std::fflush(stdout);
    dup2(savedStdout_, STDOUT_FILENO);
    std::fclose(out_);
    std::fclose(scratch_);
}

bool DriverOutput::Open(std::string &error) {
    std::fflush(stdout);
    scratch_ = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    std::FILE *out = saved >= 0 ? fdopen(saved, "w") : nullptr;
    if (scratch_ == nullptr || out == nullptr || dup2(fileno(scratch_), STDOUT_FILENO) < 0) {
        error = std::string("cannot redirect the driver's output: ") + std::strerror(errno);
        return false;
    }
    savedStdout_ = saved;
    out_ = out;
    return true;
}

void DriverOutput::Drain() {
    if (scratch_ == nullptr) {
        return;
    }
    std::fflush(stdout);
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0 || info.st_size == 0) {
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(info.st_size));
    const ssize_t got = pread(STDOUT_FILENO, text.data(), text.size(), 0);
    if (got > 0) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            // A last piece without a newline also counts as a line: "ab\ncd" comes out as two
            // prefixed lines.
            if (text[i] == '\n' || i + 1 == static_cast<std::size_t>(got)) {
                const std::size_t end = text[i] == '\n' ? i : i + 1;
                std::fprintf(out_, "%s%.*s\n", prefix_, static_cast<int>(end - start),
                             text.data() + start);
                start = i + 1;
            }
        }
    }
    // Truncating leaves the file offset where it was, so without the seek the next print would
    // start behind a gap of zero bytes.
    if (ftruncate(STDOUT_FILENO, 0) == 0) {
        lseek(STDOUT_FILENO, 0, SEEK_SET);
    }
    std::fflush(out_);
}

}  // namespace ar0330::simcli

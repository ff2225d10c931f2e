// SPDX-License-Identifier: MIT
#include "driver_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ar0330::simcli {

DriverOutput::~DriverOutput() {
    // Below zero means Open never took over standard output; out_ may then still be stdout itself,
    // which must not be closed here.
    if (savedStdout_ < 0) {
        return;
    }
    Restore();
    std::fclose(out_);
    // Text still waiting for Pass is lost with the temporary file just closed.
    if (real_ != nullptr) {
        std::fclose(real_);
    }
    close(savedStdout_);
}

void DriverOutput::Restore() {
    if (scratch_ == nullptr) {
        return;
    }
    // Held lines go out first, so those the Drain below adds follow them in order.
    if (lines_ == Lines::kHeld) {
        ReleaseHeld();
    }
    // Must precede dup2: Drain flushes stdout's buffer into the scratch file, and later that text
    // would land on the real output without a prefix.
    Drain();
    Flush();
    dup2(savedStdout_, STDOUT_FILENO);
    std::fclose(scratch_);
    scratch_ = nullptr;
}

void DriverOutput::Put(const std::string &text) {
    if (lines_ == Lines::kReleased) {
        std::fputs(text.c_str(), out_);
    } else if (lines_ == Lines::kHeld) {
        held_ += text;
    }
}

void DriverOutput::ReleaseHeld() {
    lines_ = Lines::kReleased;
    std::fputs(held_.c_str(), out_);
    held_.clear();
}

void DriverOutput::Discard() {
    // Empties the scratch file too. Lines already released still go out; held ones join held_ and
    // are cleared below.
    Drain();
    lines_ = Lines::kDiscarded;
    held_.clear();
}

void DriverOutput::Pass() {
    if (real_ == nullptr) {
        return;
    }
    std::fflush(out_);
    std::rewind(out_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out_)) > 0;) {
        std::fwrite(buffer, 1, n, real_);
    }
    std::fclose(out_);
    out_ = real_;
    real_ = nullptr;
    Flush();
}

bool DriverOutput::Open(std::string &error, bool toStandardError, bool hold) {
    // Text buffered before the switch belongs to the real output, not the scratch file.
    std::fflush(stdout);
    scratch_ = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    // A descriptor of its own, so closing out_ leaves savedStdout_ open for Restore.
    const int text = toStandardError ? dup(STDERR_FILENO) : dup(saved);
    std::FILE *out = text >= 0 ? fdopen(text, "w") : nullptr;
    if (scratch_ == nullptr || out == nullptr || dup2(fileno(scratch_), STDOUT_FILENO) < 0) {
        error = std::string("cannot redirect the driver's output: ") + std::strerror(errno);
        return false;
    }
    savedStdout_ = saved;
    out_ = out;
    if (hold) {
        std::FILE *held = std::tmpfile();
        if (held == nullptr) {
            error = std::string("no scratch file: ") + std::strerror(errno);
            return false;
        }
        real_ = out_;
        out_ = held;
    }
    return true;
}

void DriverOutput::Drain() {
    if (scratch_ == nullptr) {
        return;
    }
    std::fflush(stdout);
    const int fd = fileno(scratch_);
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size == 0) {
        return;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::string lines;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline gets one: "a\nb" becomes "[driver] a\n[driver] b\n".
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines += prefix_ + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    if (ftruncate(fd, 0) == 0) {
        // Standard output shares this offset through dup2; left where it was, the next print would
        // follow a gap of zero bytes.
        lseek(fd, 0, SEEK_SET);
    }
    Put(lines);
    Flush();
}

void DriverOutput::Flush() {
    // Keeps the first failure's errno; later ones don't overwrite it.
    if (std::fflush(out_) != 0 && writeError_ == 0) {
        writeError_ = errno;
    }
}

}  // namespace ar0330::simcli

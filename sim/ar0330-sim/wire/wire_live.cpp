// SPDX-License-Identifier: MIT
#include "wire_live.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wire_decoder.h"

namespace ar0330::simcli {
namespace {

// SIGINT and SIGTERM end the run. The handler writes to a pipe of its own
// that the read loop polls beside the input, so a signal that comes just
// before the loop would block in a read still wakes it.
int gWake = -1;

void OnStop(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(gWake, &byte, 1);
    errno = saved;
}

class StopSignals {
  public:
    StopSignals() {
        if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) {
            ends_[0] = ends_[1] = -1;
            return;
        }
        gWake = ends_[1];
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        if (ends_[0] >= 0) {
            sigaction(SIGINT, &oldInt_, nullptr);
            sigaction(SIGTERM, &oldTerm_, nullptr);
            gWake = -1;
            close(ends_[0]);
            close(ends_[1]);
        }
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;
    bool Armed() const { return ends_[0] >= 0; }
    int WakeFd() const { return ends_[0]; }

  private:
    int ends_[2] = {-1, -1};
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// The input's lines, read as they come into a buffer of a fixed size.
class Lines {
  public:
    explicit Lines(int fd) : fd_(fd) {}
    enum class Got { kLine, kNeedData, kTooLong };
    // The next whole line in `line` (without its line end), from what was read.
    Got Next(std::string_view &line) {
        if (consumed_ > 0) {
            std::memmove(buffer_, buffer_ + consumed_, size_ - consumed_);
            size_ -= consumed_;
            consumed_ = 0;
        }
        const void *end = std::memchr(buffer_, '\n', size_);
        if (end != nullptr) {
            const std::size_t length =
                static_cast<std::size_t>(static_cast<const char *>(end) - buffer_);
            line = std::string_view(buffer_, length);
            consumed_ = length + 1;
            return Got::kLine;
        }
        if (size_ > WireReader::kMaxLine) {
            return Got::kTooLong;
        }
        if (ended_ && size_ > 0) {  // the last line, without its line end
            line = std::string_view(buffer_, size_);
            consumed_ = size_;
            return Got::kLine;
        }
        return Got::kNeedData;
    }
    // Reads what is there: false with errno at a read error.
    bool Fill() {
        const ssize_t n = read(fd_, buffer_ + size_, sizeof buffer_ - size_);
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        ended_ = n == 0;
        size_ += static_cast<std::size_t>(n);
        return true;
    }
    bool Ended() const { return ended_ && size_ == 0; }

  private:
    int fd_;
    char buffer_[WireReader::kMaxLine + 2] = {};
    std::size_t size_ = 0;
    std::size_t consumed_ = 0;
    bool ended_ = false;
};

// The findings of one transfer, held until the status line is out of the way.
class Pending {
  public:
    Pending() : file_(open_memstream(&text_, &size_)) {}
    ~Pending() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
        std::free(text_);
    }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    std::FILE *file() const { return file_; }
    bool Empty() {
        std::fflush(file_);
        return size_ == 0;
    }
    // Passes what was written on to `out`, and starts again.
    void PassOn(std::FILE *out) {
        std::fflush(file_);
        std::fwrite(text_, 1, size_, out);
        std::fflush(out);
        std::rewind(file_);
        std::fflush(file_);
    }

  private:
    char *text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE *file_;
};

}  // namespace

int CheckLive(const WireExpectation &expected, double sampleRate, const LiveStreams &io,
              std::string &error, const std::vector<WireExpectation> *candidates, bool modeGiven) {
    Pending pending;
    if (pending.file() == nullptr) {
        error = std::string("no memory for the findings: ") + std::strerror(errno);
        return 2;
    }
    WireCheck check(expected, sampleRate, pending.file());
    check.SetStartUpOptional(true);
    if (candidates != nullptr) {
        check.SetCandidates(candidates, modeGiven);
    }
    const bool status = io.statusIsTerminal && io.status != nullptr;
    std::size_t shownBursts = SIZE_MAX;
    std::size_t shownFindings = SIZE_MAX;
    auto clearStatus = [&] {
        if (status && shownBursts != SIZE_MAX) {
            std::fputs("\r\033[K", io.status);
            std::fflush(io.status);
            shownBursts = SIZE_MAX;
        }
    };
    auto showStatus = [&] {
        if (status && (check.Bursts() != shownBursts || check.Findings() != shownFindings)) {
            shownBursts = check.Bursts();
            shownFindings = check.Findings();
            std::fprintf(io.status, "\r\033[Kframes %zu, findings %zu", shownBursts, shownFindings);
            std::fflush(io.status);
        }
    };
    auto passOn = [&] {
        if (!pending.Empty()) {
            clearStatus();
            pending.PassOn(io.out);
        }
        showStatus();
    };
    // Findings wait until the capture's resolution is measured; a capture
    // too coarse to judge gets no verdict.
    const WireReader *measure = nullptr;
    std::size_t taken = 0;
    bool coarse = false;
    WireReader reader(io.name, [&](const WireTransfer &transfer) {
        check.Take(transfer);
        coarse = coarse || (++taken >= kMeasuredTransfers && measure->Resolution().TooCoarse());
        if (taken >= kMeasuredTransfers && !coarse) {
            passOn();
        }
    });
    measure = &reader;
    reader.SetChannelHint(io.channelHint);
    std::fputs(io.header.c_str(), io.out);
    std::fflush(io.out);

    StopSignals signals;
    if (!signals.Armed()) {
        error = std::string("cannot watch for SIGINT and SIGTERM: ") + std::strerror(errno);
        return 2;
    }
    // What stdio had read ahead of the descriptor before the check began is
    // none: the stream is read through its descriptor alone from here.
    Lines lines(fileno(io.in));
    bool good = true;
    bool stopped = false;
    while (good && !stopped && !lines.Ended()) {
        std::string_view text;
        const Lines::Got got = lines.Next(text);
        if (got == Lines::Got::kLine) {
            good = reader.Line(text);
            if (!good) {
                error = reader.Error();
            }
            if (coarse) {
                clearStatus();
                error = io.name + ": " + reader.Resolution().Refusal(sampleRate);
                return 2;
            }
            continue;
        }
        if (got == Lines::Got::kTooLong) {
            error = io.name + ":" + std::to_string(reader.Lines() + 1) + ": " + sim::TooLongText();
            good = false;
            break;
        }
        pollfd watch[2] = {{fileno(io.in), POLLIN, 0}, {signals.WakeFd(), POLLIN, 0}};
        if (poll(watch, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "cannot read '" + io.name + "': " + std::strerror(errno);
            good = false;
            break;
        }
        if ((watch[1].revents & POLLIN) != 0) {
            stopped = true;  // a signal: the summary of what was checked
            if (io.stopped != nullptr) {
                *io.stopped = true;
            }
        } else if (watch[0].revents != 0 && !lines.Fill()) {
            error = "cannot read '" + io.name + "': " + std::strerror(errno);
            good = false;
        }
    }
    // A signal to the whole pipeline ends the decoder too: its end of the
    // input may come first, with the signal already caught.
    if (pollfd wake{signals.WakeFd(), POLLIN, 0}; !stopped && poll(&wake, 1, 0) == 1) {
        stopped = true;
        if (io.stopped != nullptr) {
            *io.stopped = true;
        }
    }
    if (good && (!reader.Finish() || reader.Resolution().TooCoarse())) {
        error = reader.Error().empty() ? io.name + ": " + reader.Resolution().Refusal(sampleRate)
                                       : reader.Error();
        clearStatus();
        return 2;
    }
    check.Finish();
    passOn();
    clearStatus();
    if (reader.CutAtEnd() != nullptr) {
        std::fputs(CutAtEndNote(*reader.CutAtEnd(), sampleRate).c_str(), io.out);
    }
    std::fputs(check.ModeLine().c_str(), io.out);
    check.PrintSummary(io.out);
    std::fflush(io.out);
    if (!good) {
        return 2;
    }
    return check.Findings() == 0 ? 0 : 1;
}

}  // namespace ar0330::simcli

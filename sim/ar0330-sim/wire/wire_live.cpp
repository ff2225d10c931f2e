// SPDX-License-Identifier: MIT
#include "wire_live.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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
    // The end to poll, -1 where the signals could not be watched.
    int WakeFd() const { return ends_[0]; }
    // A signal came.
    bool Caught() const {
        pollfd wake{ends_[0], POLLIN, 0};
        return poll(&wake, 1, 0) == 1;
    }

  private:
    int ends_[2] = {-1, -1};
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// The input's lines, read as they come, in memory of a fixed size.
class Lines {
  public:
    explicit Lines(int fd) : fd_(fd) {}
    // The next line in `line` (without its line end) from what was read; at
    // the end, a last one without its line end; else one longer than a line
    // may be, for the reader to refuse. False where more must be read first.
    bool Next(std::string_view &line) {
        read_.erase(0, taken_);
        const std::size_t end = read_.find('\n');
        taken_ = end != std::string::npos                        ? end + 1
                 : ended_ || read_.size() > WireReader::kMaxLine ? read_.size()
                                                                 : 0;
        line = std::string_view(read_).substr(0, std::min(end, read_.size()));
        return taken_ > 0;
    }
    // Reads what is there: false with errno at a read error.
    bool Fill() {
        char chunk[WireReader::kMaxLine + 2];
        const ssize_t n = read(fd_, chunk, sizeof chunk - read_.size());
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        ended_ = n == 0;
        read_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    bool Ended() const { return ended_ && read_.empty(); }

  private:
    int fd_;
    std::string read_;  // what was read and not taken
    std::size_t taken_ = 0;
    bool ended_ = false;
};

// The findings of one transfer, held until the status line is out of the way.
struct Held {
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() {
        if (file != nullptr) {
            std::fclose(file);
        }
        std::free(text);
    }
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *file = open_memstream(&text, &size);
};

}  // namespace

int CheckLive(const WireExpectation &expected, double sampleRate, const LiveStreams &io,
              std::string &error, const std::vector<WireExpectation> *candidates, bool modeGiven) {
    Held held;
    if (held.file == nullptr) {
        error = std::string("no memory for the findings: ") + std::strerror(errno);
        return 2;
    }
    WireCheck check(expected, sampleRate, held.file);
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
    // The findings held are passed on, and the status line brought up to date.
    auto passOn = [&] {
        std::fflush(held.file);
        if (held.size > 0) {
            clearStatus();
            std::fwrite(held.text, 1, held.size, io.out);
            std::fflush(io.out);
            std::rewind(held.file);
            std::fflush(held.file);
        }
        if (status && (check.Bursts() != shownBursts || check.Findings() != shownFindings)) {
            shownBursts = check.Bursts();
            shownFindings = check.Findings();
            std::fprintf(io.status, "\r\033[Kframes %zu, findings %zu", shownBursts, shownFindings);
            std::fflush(io.status);
        }
    };
    // Findings wait until the capture's resolution is measured; a capture
    // too coarse to judge gets no verdict.
    std::size_t taken = 0;
    bool coarse = false;
    WireReader reader(io.name, [&](const WireTransfer &transfer) {
        check.Take(transfer);
        coarse = coarse || (++taken >= kMeasuredTransfers && reader.Resolution().TooCoarse());
        if (taken >= kMeasuredTransfers && !coarse) {
            passOn();
        }
    });
    reader.SetChannelHint(io.channelHint);
    std::fputs(io.header.c_str(), io.out);
    std::fflush(io.out);

    StopSignals signals;
    if (signals.WakeFd() < 0) {
        error = std::string("cannot watch for SIGINT and SIGTERM: ") + std::strerror(errno);
        return 2;
    }
    // What stdio had read ahead of the descriptor before the check began is
    // none: the stream is read through its descriptor alone from here.
    Lines lines(fileno(io.in));
    bool good = true;
    bool stopped = false;
    while (good && !stopped && !coarse && !lines.Ended()) {
        if (std::string_view text; lines.Next(text)) {
            good = reader.Line(text);
            if (!good) {
                error = reader.Error();
            }
            continue;
        }
        pollfd watch[2] = {{fileno(io.in), POLLIN, 0}, {signals.WakeFd(), POLLIN, 0}};
        const bool polled = poll(watch, 2, -1) >= 0;
        stopped = polled && (watch[1].revents & POLLIN) != 0;  // the summary of what was checked
        if ((!polled && errno != EINTR) ||
            (polled && !stopped && watch[0].revents != 0 && !lines.Fill())) {
            error = "cannot read '" + io.name + "': " + std::strerror(errno);
            good = false;
        }
    }
    // A signal to the whole pipeline ends the decoder too: its end of the
    // input may come first, with the signal already caught.
    stopped = stopped || signals.Caught();
    if (stopped && io.stopped != nullptr) {
        *io.stopped = true;
    }
    if (coarse || (good && (!reader.Finish() || reader.Resolution().TooCoarse()))) {
        error = coarse || reader.Error().empty()
                    ? io.name + ": " + reader.Resolution().Refusal(sampleRate)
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
    return !good ? 2 : check.Findings() == 0 ? 0 : 1;
}

}  // namespace ar0330::simcli

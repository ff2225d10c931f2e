// SPDX-License-Identifier: MIT
#include "wire_live.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wire_decoder.h"

namespace ar0330::simcli {
namespace {

volatile sig_atomic_t gStop = 0;

void OnStop(int) {
    gStop = 1;
}

// SIGINT and SIGTERM end the run; without SA_RESTART a blocked read returns.
class StopSignals {
  public:
    StopSignals() {
        gStop = 0;
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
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
              std::string &error) {
    Pending pending;
    if (pending.file() == nullptr) {
        error = std::string("no memory for the findings: ") + std::strerror(errno);
        return 2;
    }
    WireCheck check(expected, sampleRate, pending.file());
    check.SetStartUpOptional(true);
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
    WireReader reader(io.name, [&](const WireTransfer &transfer) {
        check.Take(transfer);
        passOn();
    });

    StopSignals signals;
    bool good = true;
    char line[WireReader::kMaxLine + 2];
    while (good && gStop == 0) {
        if (std::fgets(line, sizeof line, io.in) == nullptr) {
            if (std::ferror(io.in) != 0 && errno == EINTR) {
                std::clearerr(io.in);
                continue;  // a signal: the loop's condition decides
            }
            break;
        }
        std::string_view text(line);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        } else if (text.size() > WireReader::kMaxLine) {
            error = io.name + ":" + std::to_string(reader.Lines() + 1) + ": line longer than " +
                    std::to_string(WireReader::kMaxLine) + " characters, not decoder output";
            good = false;
            break;
        }
        good = reader.Line(text);
        if (!good) {
            error = reader.Error();
        }
    }
    if (good && std::ferror(io.in) != 0) {
        error = "cannot read '" + io.name + "': " + std::strerror(errno);
        good = false;
    }
    if (good && reader.Transfers() == 0) {
        error = io.name +
                ": no I2C transfer in the decoder's output (check the channel names "
                "given to the decoder, -P i2c:scl=NAME:sda=NAME)";
        clearStatus();
        return 2;
    }
    check.Finish();
    passOn();
    clearStatus();
    check.PrintSummary(io.out);
    std::fflush(io.out);
    if (!good) {
        return 2;
    }
    return check.Findings() == 0 ? 0 : 1;
}

}  // namespace ar0330::simcli

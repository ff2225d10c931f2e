// SPDX-License-Identifier: MIT
#include "wire_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "exit_status.h"
#include "quoted_name.h"

namespace ar0330::simcli {

int WireInput::Open(const std::string &path, const std::string &scl, const std::string &sda,
                    double askedRate) {
    path_ = path;
    name_ = path == "-" ? "standard input" : path;
    if (path != "-") {
        file_.reset(std::fopen(path.c_str(), "r"));
        if (!file_) {
            return ReportError(kExitBadArguments,
                               "cannot read '" + path + "': " + std::strerror(errno));
        }
        // Only a file can be looked at and read again; a pipe is decoder text.
        struct stat info {};
        if (fstat(fileno(file_.get()), &info) == 0 && S_ISREG(info.st_mode)) {
            char head[64];
            const std::size_t n = std::fread(head, 1, sizeof head, file_.get());
            std::rewind(file_.get());
            kind_ = SniffCapture(head, n);
        }
    }
    if (kind_ == CaptureKind::kDecoderText) {
        if (!scl.empty() || !sda.empty()) {
            return UsageError("'" + name_ +
                              "' is decoder output already: --scl and --sda name the channels of "
                              "a saved capture (a session file or a VCD)");
        }
        if (askedRate == 0.0) {
            return UsageError("'" + path + "': no sample rate: wire needs --samplerate RATE");
        }
        rate_ = askedRate;
        return kExitOk;
    }
    file_.reset();  // sigrok-cli reads it
    // Lines of the decoder's text are not lines of the capture.
    name_ = "sigrok-cli's output for " + path;
    CaptureInfo info;
    std::string error;
    if (!DescribeCapture(path, kind_, info, error)) {
        return UsageError(error);
    }
    if (!ChooseChannels(info, scl, sda, channels_, error)) {
        return UsageError("'" + path + "': " + error);
    }
    if (!ChooseSampleRate(info, askedRate, rate_, error)) {
        return UsageError("'" + path + "': " + error);
    }
    rateFromCapture_ = info.sampleRate > 0;
    if (!FindCutAtStart(path, kind_, channels_, cutAtStart_, error)) {
        return UsageError(error);
    }
    return kExitOk;
}

int WireInput::Start() {
    if (kind_ == CaptureKind::kDecoderText) {
        return kExitOk;
    }
    std::string error;
    if (!decoder_.Start(DecoderCommand(path_, kind_, channels_), error)) {
        return UsageError(error);
    }
    std::fprintf(stderr, "ar0330-sim: decoding %s with sigrok-cli, channels %s, at %s %s\n",
                 sim::QuotedName(path_).c_str(), channels_.used.c_str(), RateText(rate_).c_str(),
                 rateFromCapture_ ? "as the capture says" : "as asked");
    std::fflush(stderr);
    return kExitOk;
}

std::FILE *WireInput::Stream() const {
    return Decoded() ? decoder_.Out() : file_ ? file_.get() : stdin;
}

int WireInput::Finish() {
    std::string error;
    if (Decoded() && !decoder_.Finish(error)) {
        return UsageError(error);
    }
    return kExitOk;
}

}  // namespace ar0330::simcli

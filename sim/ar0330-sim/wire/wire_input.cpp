// SPDX-License-Identifier: MIT
#include "wire_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "exit_status.h"
#include "quoted_name.h"
#include "wire_saleae.h"

namespace ar0330::simcli {
// The kind of capture is settled first, since it decides which options are allowed and which path
// follows: decoder text returns early, an export goes to OpenSaleae, and sessions and dumps are
// described here. Call it once on a fresh object, before Start: later steps multiply sigrokFactor_
// and divide rate_ in place.
int WireInput::Open(const std::string &path, const std::string &scl, const std::string &sda,
                    double askedRate, std::uint64_t downsample) {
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
            // A short file just gives a smaller n. The rewind matters because the same stream is
            // read again from its first byte, by the decoder text reader, the Saleae reader or the
            // edge scan.
            const std::size_t n = std::fread(head, 1, sizeof head, file_.get());
            std::rewind(file_.get());
            kind_ = SniffCapture(head, n);
        }
    }
    // Standard input and pipes land here as well, because kind_ keeps its initial value when
    // nothing was sniffed.
    if (kind_ == CaptureKind::kDecoderText) {
        const std::string already = "'" + name_ + "' is decoder output already: ";
        if (!scl.empty() || !sda.empty()) {
            return UsageError(already +
                              "--scl and --sda name the channels of a saved capture (a session "
                              "file or a VCD)");
        }
        if (downsample != 0) {
            return UsageError(already +
                              "--downsample divides the rate a VCD or a Saleae export is decoded "
                              "at");
        }
        // 0 means no rate was asked for. Decoder text gives positions only as sample numbers, so
        // without a rate they cannot be turned into times.
        if (askedRate == 0.0) {
            return UsageError("'" + path + "': no sample rate: wire needs --samplerate RATE");
        }
        rate_ = askedRate;
        return kExitOk;
    }
    if (kind_ == CaptureKind::kSession && downsample != 0) {
        return UsageError("'" + path +
                          "' is a session file: sigrok-cli downsamples a VCD or a Saleae export, "
                          "not a session");
    }
    // Lines of the decoder's text are not lines of the capture.
    name_ = "sigrok-cli's output for " + path;
    if (kind_ == CaptureKind::kSaleaeCsv) {
        return OpenSaleae(scl, sda, askedRate, downsample);
    }
    CaptureInfo info;
    std::string error;
    if (!DescribeCapture(path, kind_, info, error)) {
        return UsageError(error);
    }
    // Both choices draw on the info that DescribeCapture filled in, so it has to succeed first.
    if (!ChooseChannels(info, scl, sda, channels_, error) ||
        !ChooseSampleRate(info, askedRate, rate_, error)) {
        return UsageError("'" + path + "': " + error);
    }
    rateSaid_ = info.sampleRate > 0 ? " as the capture says" : " as asked";
    if (!FindCutAtStart(path, kind_, channels_, cutAtStart_, error)) {
        return UsageError(error);
    }
    // Only a dump goes on to have its edges scanned; the rest keep a factor of 1.
    if (kind_ != CaptureKind::kVcd) {
        return kExitOk;
    }
    EdgeSpacing spacing;
    // file_ still stands at the start after the rewind above, as the calls in between were given
    // the path and not this stream.
    if (!ScanVcdEdges(file_.get(), channels_.scl, channels_.sda, spacing, error)) {
        return UsageError(path + ": " + error);
    }
    return Downsample(spacing, downsample);
}

// The header and the rows are read from the same stream, so the order is fixed: the header gives
// the channel names, these give the columns, and the columns steer the conversion.
int WireInput::OpenSaleae(const std::string &scl, const std::string &sda, double askedRate,
                          std::uint64_t downsample) {
    std::vector<std::string> channels;
    std::string error;
    if (!ReadSaleaeHeader(file_.get(), channels, error)) {
        return UsageError(path_ + ":" + error);
    }
    SaleaeColumns columns;
    if (!ChooseSaleaeColumns(channels, scl, sda, columns, error)) {
        return UsageError("'" + path_ + "': " + error);
    }
    // Written out as a dump that sigrok-cli reads on its standard input;
    // the scratch file has no name to leave behind.
    dump_.reset(std::tmpfile());
    if (!dump_) {
        return ReportError(kExitFailed, std::string("no scratch file: ") + std::strerror(errno));
    }
    EdgeSpacing spacing;
    SaleaeTimes times;
    if (!ConvertSaleae(file_.get(), columns, askedRate, dump_.get(), spacing, times, error)) {
        return UsageError(path_ + ":" + error);
    }
    // The decoder gets the file's descriptor, not this stdio buffer, so whatever is still buffered
    // must reach the file first. A write that failed, on a full disk for instance, also shows
    // here.
    if (std::fflush(dump_.get()) != 0 || std::ferror(dump_.get()) != 0) {
        return ReportError(kExitFailed,
                           std::string("cannot write the scratch dump: ") + std::strerror(errno));
    }
    // The descriptor's offset is shared with whoever reads it next; left at the end, the dump
    // would appear empty.
    std::rewind(dump_.get());
    // From here on the export is treated as a dump, so Start builds its command for one, with the
    // names SCL and SDA. The columns' own names live on in used, for the line Start prints.
    kind_ = CaptureKind::kVcd;
    channels_ = {"SCL", "SDA", columns.used};
    // Dividing by the resolution gives the rate at which the times really differ: a unitRate of
    // 1000 MHz with a resolution of 4 makes 250 MHz. sigrokFactor_ takes the same 4, and the
    // spacing is divided by it below, so all three count the same samples.
    rate_ = askedRate > 0 ? askedRate : times.unitRate / static_cast<double>(times.resolution);
    rateSaid_ = askedRate > 0 ? " as asked" : " as its times resolve";
    sigrokFactor_ = times.resolution;
    if (times.firstPicoseconds != 0) {
        firstTime_ = "; times from its first row, at " + times.first + " s";
    }
    return Downsample(spacing.InUnitsOf(times.resolution), downsample);
}

// The spacing must be in samples of rate_ as it stands on entry.
int WireInput::Downsample(const EdgeSpacing &spacing, std::uint64_t asked) {
    std::string error;
    std::uint64_t factor = 1;
    if (!ChooseDownsample(spacing, asked, factor, error)) {
        return UsageError("'" + path_ + "': " + error);
    }
    // Multiplied, not assigned, because an export has already put its resolution here: 4 with a
    // further factor of 10 makes 40.
    sigrokFactor_ *= factor;
    if (factor > 1) {
        const auto samples = [](std::uint64_t n) {
            return std::to_string(n) + (n == 1 ? " sample" : " samples");
        };
        const EdgeSpacing kept = spacing.InUnitsOf(factor);
        rateSaid_ = ", downsampled by " + std::to_string(factor) + " from the capture's " +
                    RateText(rate_) + (asked > 0 ? " as asked" : " as its edges allow") +
                    " (closest edges " + samples(kept.Closest()) + " apart";
        // Fewer than two SCL edges leave no phase to report, and InUnitsOf passes kNone through
        // unchanged so that this test still works.
        if (kept.ShortestClockPhase() != EdgeSpacing::kNone) {
            rateSaid_ += ", SCL high or low " + samples(kept.ShortestClockPhase()) + " or more";
        }
        rateSaid_ += ")";
    }
    // This comes last because the text above quotes the rate before the division.
    rate_ /= static_cast<double>(factor);
    return kExitOk;
}

int WireInput::Start() {
    if (!Decoded()) {
        return kExitOk;
    }
    std::string error;
    // An export is fed from the scratch dump's descriptor with "-" as its path; other captures are
    // opened by path, and -1 stands for no descriptor.
    if (!decoder_.Start(DecoderCommand(dump_ ? "-" : path_, kind_, channels_, sigrokFactor_), error,
                        dump_ ? fileno(dump_.get()) : -1)) {
        return UsageError(error);
    }
    std::fprintf(stderr, "ar0330-sim: decoding %s with sigrok-cli, channels %s, at %s%s%s\n",
                 sim::QuotedName(path_).c_str(), channels_.used.c_str(), RateText(rate_).c_str(),
                 rateSaid_.c_str(), firstTime_.c_str());
    std::fflush(stderr);
    return kExitOk;
}

int WireInput::Finish() {
    std::string error;
    // For decoder text no child was started, so the decoder is not asked how it ended.
    return Decoded() && !decoder_.Finish(error) ? UsageError(error) : kExitOk;
}

}  // namespace ar0330::simcli

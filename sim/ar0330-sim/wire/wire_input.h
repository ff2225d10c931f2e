// SPDX-License-Identifier: MIT
// The capture the wire check reads: decoder text as it is (a file, or
// standard input as "-"), or a saved capture (a sigrok session file, a
// Value Change Dump, or a Saleae export, which is first written out as a
// dump) decoded by the installed sigrok-cli as a child, with the channels
// and the sample rate the capture gives; a dump at a coarser rate where its
// edges allow.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "wire_decoder.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {

class WireInput {
  public:
    // Looks at the capture and settles how it is read: which channels carry
    // SCL and SDA (`scl`/`sda`, or the defaults), the sample rate (the
    // capture's own; `askedRate`, 0 for none, where it has none, refused where
    // it disagrees), the factor a dump's rate is divided by (`downsample`, 0
    // for the one its edges allow). Returns kExitOk, or the exit status after
    // its one line.
    int Open(const std::string &path, const std::string &scl, const std::string &sda,
             double askedRate, std::uint64_t downsample = 0);
    // Starts the decoder for a saved capture; says on standard error what it
    // decodes with. Returns kExitOk, or the exit status after its one line.
    int Start();
    std::FILE *Stream() const { return Decoded() ? decoder_.Out() : file_ ? file_.get() : stdin; }
    // In error lines: the path, or "standard input".
    const std::string &Name() const { return name_; }
    double SampleRate() const { return rate_; }
    // Seconds into a saved capture that begins inside a transfer, up to which
    // it is not judged; < 0 where it begins on an idle bus (or is decoder
    // text, which cannot show it).
    double CutAtStart() const { return cutAtStart_; }
    bool Decoded() const { return kind_ != CaptureKind::kDecoderText; }
    // What a decode without an I2C transfer suggests to check.
    const char *ChannelHint() const {
        return Decoded() ? kSavedCaptureChannelHint : kDecoderChannelHint;
    }
    // After the stream was read: a decoder that failed gets its one line
    // (kExitBadArguments); kExitOk otherwise.
    int Finish();

  private:
    int OpenSaleae(const std::string &scl, const std::string &sda, double askedRate,
                   std::uint64_t downsample);
    // The factor to decode a dump at, dividing rate_, and what it leaves of the edges.
    int Downsample(const EdgeSpacing &spacing, std::uint64_t asked);

    using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
    std::string path_;
    std::string name_;
    File file_{nullptr, &std::fclose};
    // The capture's; once opened, as sigrok-cli reads it: an export as its dump.
    CaptureKind kind_ = CaptureKind::kDecoderText;
    ChannelChoice channels_;
    double rate_ = 0.0;               // the decode's
    std::uint64_t sigrokFactor_ = 1;  // sigrok's VCD input divides its dump's rate by
    // How the rate was found, or what its factor leaves, for the line that says it.
    std::string rateSaid_ = " as asked";
    std::string firstTime_;             // an export's first row's time, where not 0
    File dump_{nullptr, &std::fclose};  // an export written out as a dump
    double cutAtStart_ = -1.0;
    DecoderRun decoder_;
};

}  // namespace ar0330::simcli

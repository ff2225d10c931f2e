// SPDX-License-Identifier: MIT
// A saved logic-analyser capture (a sigrok session file or a Value Change
// Dump) decoded by the installed sigrok-cli with its I2C decoder, into the
// lines WireReader reads: what the capture is, its channels and sample rate,
// which channels carry SCL and SDA, the decoder's command line, and the
// decoder run as a child whose output is read as it comes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ar0330::simcli {

enum class CaptureKind {
    kDecoderText,  // sigrok's I2C decoder output already
    kSession,      // a sigrok session file (.sr, a zip archive)
    kVcd,          // a Value Change Dump
    kSaleaeCsv,    // a Saleae analyser's export of its digital channels
};

// By content: a zip archive is a session, a file whose first word begins
// with '$' a dump, one that begins "Time [s]" a Saleae export, anything else
// decoder text.
CaptureKind SniffCapture(const char *head, std::size_t length);

// What the capture says of itself.
struct CaptureInfo {
    double sampleRate = 0.0;  // Hz; 0 when the capture does not say
    std::vector<std::string> channels;
    std::vector<std::string> codes;  // a dump's identifier of each channel
    double timeUnit = 0.0;           // seconds of a dump's time unit
};

// From the header of a dump: the rate its timescale gives and its wires.
// False with the reason for a dump without a readable timescale.
bool ReadVcdHeader(std::FILE *in, CaptureInfo &info, std::string &error);
// From what "sigrok-cli -i FILE --show" prints ("Samplerate: N", "- NAME: logic").
bool ParseSigrokShow(const std::string &text, CaptureInfo &info, std::string &error);

// What a saved capture at `path` says of itself: a dump's header read here, a
// session's as "sigrok-cli -i PATH --show" shows it.
bool DescribeCapture(const std::string &path, CaptureKind kind, CaptureInfo &info,
                     std::string &error);

// The channels to decode: `scl`/`sda` when given (each must be in the
// capture), else SCL/SDA, else D0/D1 as fx2lafw-class analysers name them.
// `used` says which were taken and why. Names the decoder is given
// (`decoderNames`) cannot hold ':', '=' or ' '.
struct ChannelChoice {
    std::string scl;
    std::string sda;
    std::string used;  // "SCL and SDA (the default)", ...
};
bool ChooseChannels(const CaptureInfo &info, const std::string &scl, const std::string &sda,
                    ChannelChoice &choice, std::string &error, bool decoderNames = true);

// Where the capture begins inside a transfer: SCL falls, then a stop ends
// it, before the bus's first start condition, which the decoder waits for.
// From a dump's value changes of `scl` and `sda`: `until` is the time of that
// stop from the capture's start, or -1 where the capture begins on an idle
// bus or one not yet powered (both lines low). False with the reason for a
// dump that is not one.
bool ScanCaptureStart(std::FILE *vcd, const std::string &scl, const std::string &sda, double &until,
                      std::string &error);
// The same of a saved capture: a dump read here, a session's as sigrok-cli
// writes it out as a dump, read only as far as its first start.
bool FindCutAtStart(const std::string &path, CaptureKind kind, const ChannelChoice &channels,
                    double &until, std::string &error);

// The sample rate to check at: the capture's own, or `asked` (0: not asked)
// where the capture does not say. An asked rate that disagrees with the
// capture's by more than one part in 10^6 is refused.
bool ChooseSampleRate(const CaptureInfo &info, double asked, double &rate, std::string &error);

// sigrok-cli's arguments to decode `path` ("-": standard input) with the I2C
// decoder into the rows and sample numbers WireReader reads; a dump's rate
// divided by `downsample`.
std::vector<std::string> DecoderCommand(const std::string &path, CaptureKind kind,
                                        const ChannelChoice &channels,
                                        std::uint64_t downsample = 1);

// A command run as a child, its standard output read through Out() as it
// comes, its standard error kept for the reason of a failure.
class DecoderRun {
  public:
    ~DecoderRun();

    // False with a one-line reason when the command cannot be started (not
    // installed, say). Its standard input is `in` where that is 0 or more.
    bool Start(const std::vector<std::string> &argv, std::string &error, int in = -1);
    std::FILE *Out() const { return out_.get(); }
    // Waits for the child after its output was read: false with a one-line
    // reason (its first line of standard error) when it failed.
    bool Finish(std::string &error);

  private:
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    pid_t pid_ = -1;
    std::unique_ptr<std::FILE, Closer> out_;
    std::unique_ptr<std::FILE, Closer> err_;
    std::string name_;
};

}  // namespace ar0330::simcli

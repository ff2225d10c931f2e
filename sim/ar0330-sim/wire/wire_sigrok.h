// SPDX-License-Identifier: MIT
// A saved logic-analyser capture (a sigrok session file or a Value Change
// Dump) decoded by the installed sigrok-cli with its I2C decoder, into the
// lines WireReader reads: what the capture is, its channels and sample rate,
// which channels carry SCL and SDA, the factor a dump is decoded at, the
// decoder's command line, and the decoder run as a child whose output is
// read as it comes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <limits>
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

// How coarsely a capture of SCL and SDA can be decoded without changing what
// the decoder sees. sigrok's VCD input divides a dump's rate by a whole
// factor N, an edge at time t landing on sample floor(t / N): where every two
// times at which SCL or SDA changes are N or more apart, each edge keeps a
// sample of its own and its order, so the I2C decoder reads the same bits,
// starts and stops; the check's timing then has one sample of N.

// The least a downsampled decode keeps of each SCL high and low time: several
// times the one or two samples below which a phase is lost on the grid.
inline constexpr std::uint64_t kSamplesPerClockPhase = 8;
// A dump is downsampled unasked only where that divides its rate by this or
// more; a finer dump is decoded as it is, its sample numbers the analyser's.
inline constexpr std::uint64_t kLeastUnaskedFactor = 10;
// The largest factor --downsample takes.
inline constexpr int kLargestDownsample = 1000000000;

// The spacing of a capture's SCL and SDA levels, in its own time units, fed
// in time order.
class EdgeSpacing {
  public:
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    // The first and the last time of the capture: each must keep a sample of
    // its own too (sigrok ends a decode at a dump's last time).
    void Mark(std::uint64_t t);
    // Line 0 (SCL) or 1 (SDA) at `level` from t on; a level it held already
    // is no edge.
    void Level(std::uint64_t t, int line, char level);

    // The least time between two marks or edges (kNone with one or none).
    std::uint64_t Closest() const { return closest_; }
    // The least time between two SCL edges: its shortest high or low.
    std::uint64_t ShortestClockPhase() const { return shortestPhase_; }
    // The largest unit every edge's time is a whole number of (0: no edge).
    std::uint64_t Grid() const { return grid_; }
    // A time went backwards: no factor keeps the order.
    bool Unordered() const { return unordered_; }
    // The same spacing counted in units of `unit` (a unit every time is a
    // multiple of), to be read, not fed further.
    EdgeSpacing InUnitsOf(std::uint64_t unit) const;

  private:
    std::uint64_t closest_ = kNone;
    std::uint64_t shortestPhase_ = kNone;
    std::uint64_t grid_ = 0;
    bool unordered_ = false;
    bool any_ = false;
    std::uint64_t last_ = 0;
    char level_[2] = {0, 0};
    bool clocked_ = false;
    std::uint64_t lastClock_ = 0;
};

// The spacing of channels `scl` and `sda` in the Value Change Dump `in`, read
// from its start to its end. False with the reason for a dump whose body
// does not read.
bool ScanVcdEdges(std::FILE *in, const std::string &scl, const std::string &sda,
                  EdgeSpacing &spacing, std::string &error);

// The factor to decode at: `asked` (0: not asked), refused where it would
// put two edges on one sample; unasked, the largest that keeps every edge
// on a sample of its own and every SCL high and low time
// kSamplesPerClockPhase samples or more, preferring one that divides the
// grid the edges lie on (every edge then keeps its exact time), and 1 where
// no such factor reaches kLeastUnaskedFactor.
bool ChooseDownsample(const EdgeSpacing &spacing, std::uint64_t asked, std::uint64_t &factor,
                      std::string &error);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// A capture of the sensor's bus checked against the driver: first the
// start-up (every register write in order with its value, every pause at
// least as long as asked, nothing missing, extra or unacknowledged), then the
// host's writes frame by frame (only the registers of the sync table, legal
// values, a frame period that matches the frame length written). Transfers
// to other addresses are counted and otherwise left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ar0330_chip.h"
#include "bus_step.h"
#include "wire_decoder.h"
#include "wire_frames.h"

namespace ar0330::simcli {

// What the driver puts on the bus, and the sensor's registers it concerns.
struct WireExpectation {
    std::vector<sim::BusStep> startup;  // register writes and pauses, in order
    std::vector<std::uint16_t> syncRegisters;
    double lineRate = 0.0;  // lines a second, as the AE record gives them (not the window's)
    std::uint32_t baseFrameLines = 0;  // frame length at the configured rate
    // The integration time is at most the frame length less this, in lines.
    std::uint32_t integrationMargin = 0;
    bool wdr = false;      // every frame writes both integration-time entries
    std::string sequence;  // the start-up's name, and the mode in words
    std::string mode;
    std::string picture;  // "1920x1080 at 30 fps"
};

class WireCheck {
  public:
    // Findings are written to `findings` as they are made, one a line.
    WireCheck(const WireExpectation &expected, double sampleRate, std::FILE *findings);
    void Take(const WireTransfer &transfer);
    // After the last transfer.
    void Finish();
    // A line for each start-up, the frames, the other devices (and
    // `emptyStarts`, starts stopped before any address:
    // WireReader::EmptyStarts) and the count of findings.
    void PrintSummary(std::FILE *out, std::size_t emptyStarts = 0) const;
    std::size_t Findings() const { return findings_; }
    std::size_t Bursts() const { return bursts_; }
    // A capture that begins after the start-up (attached to a running
    // camera) is then no finding: it is said so, and the frames are checked
    // alone; one without a transfer to the sensor at all is a finding.
    void SetStartUpOptional(bool optional) { startupOptional_ = optional; }
    // Keeps every burst and finding in `frames` (which grows with the
    // capture: not for a live run).
    void RecordFrames(WireFrames *frames) { record_ = frames; }
    // Every start-up the driver can write: each start-up in the capture is
    // judged against the one it holds, and a start-up again begins a new
    // section. `modeGiven`: the expectation is the mode the user asked, and
    // a first start-up of another is a finding; else it is the default, the
    // first start-up's own is said, and the frames' WDR mode is theirs.
    void SetCandidates(const std::vector<WireExpectation> *candidates, bool modeGiven);
    // What the first section was judged against.
    const WireExpectation &Checked() const { return *checked_; }
    // Where the mode is not given: which start-up the capture holds, a line.
    std::string ModeLine() const;

    // A measured frame period may stray this far (relative) from the frame
    // length written.
    static constexpr double kPeriodTolerance = 0.02;
    // In the start-up, this many transfers beyond the expected ones are held
    // to place missing and extra writes.
    static constexpr std::size_t kLookahead = 8;

  private:
    // A finding of this kind ("differs", "nack", ...) at that time.
    void Record(double ms, const char *kind);
    // A finding at transfer `at`, or at the end of the capture where null.
    void Report(const WireTransfer *at, const char *kind, const char *format, ...)
        __attribute__((format(printf, 4, 5)));
    // Reports a transfer not acknowledged; whether it was.
    bool ReportNack(const WireTransfer &transfer);
    void Choose();
    // The driver's other start-ups that write the same as `e`.
    std::vector<const WireExpectation *> Twins(const WireExpectation &e) const;
    std::string Also(const WireExpectation &chosen, bool byPeriod) const;
    bool StartsAgain(const WireTransfer &transfer) const;
    void ResolveStartup();
    void HandOver(std::size_t from);
    void TakeFrame(const WireTransfer &transfer);
    void CloseBurst();
    void JudgeWdr();
    void Track(const WireTransfer &transfer);
    double Ms(std::uint64_t samples) const { return 1000.0 * static_cast<double>(samples) / rate_; }

    const WireExpectation *expected_;  // what the section is judged against
    const WireExpectation *checked_;   // and the first section
    const std::vector<WireExpectation> *candidates_ = nullptr;
    bool modeGiven_ = true;
    bool found_ = false;     // one of the driver's start-ups matches the first
    bool byPeriod_ = false;  // told from those that write the same by its frame period
    std::vector<const WireExpectation *> twins_;  // start-ups that write the same
    double rate_;
    std::FILE *out_;
    std::size_t hold_;                // transfers held before the start-up is placed
    std::vector<WireTransfer> held_;  // the start-up, until it is placed
    bool inStartup_ = true;
    bool startupOptional_ = false;
    std::size_t findings_ = 0;

    // Findings by kind.
    using Counts = std::map<std::string_view, std::size_t>;
    // A start-up and the frames after it.
    struct Section {
        std::size_t writes = 0, pauses = 0, inOrder = 0;
        Counts counts;        // of the start-up
        bool absent = false;  // not one write of it in the capture
        bool burstOpen = false;
        // The frames' WDR mode: where not given, found once a burst wrote the
        // integration time; bursts of the other mode said once.
        bool wdrFound = false;
        bool wdrSaid = false;
        std::vector<std::uint32_t> ints;  // written one a burst, frame after frame
    };
    std::vector<Section> sections_{1};
    Section &section() { return sections_.back(); }
    bool wdr_ = false;
    // The burst being read.
    WireTransfer burstFirst_;
    std::size_t burstIntegrations_ = 0;
    std::optional<WireTransfer> burstExposureAt_;  // a write of integration time or frame length
    std::size_t burstAfterFrames_ = 0;             // frames since the burst before; 0: the first
    std::uint64_t lastStop_ = 0;
    // Frame counts.
    std::size_t bursts_ = 0, frameWrites_ = 0, others_ = 0;
    Counts frameCounts_;
    WireFrames *record_ = nullptr;
    // The sensor's exposure as written so far.
    WireFrame exposure_;
};

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// How coarsely a capture of SCL and SDA can be decoded without changing what
// the decoder sees. sigrok's VCD input divides a dump's rate by a whole
// factor N, an edge at time t landing on sample floor(t / N): where every two
// times at which SCL or SDA changes are N or more apart, each edge keeps a
// sample of its own and its order, so the I2C decoder reads the same bits,
// starts and stops; the check's timing then has one sample of N.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace ar0330::simcli {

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
    // multiple of).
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

// SPDX-License-Identifier: MIT
#include "wire_downsample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

// The largest divisor of `n` from `least` to `most`; 0 where none is among
// the million largest candidates, which bounds the search in a dump of
// femtoseconds.
std::uint64_t Divisor(std::uint64_t n, std::uint64_t least, std::uint64_t most) {
    // The search runs downwards, so the first hit is the largest: for n = 1000, least 10 and most
    // 62 it tries 62, 61 and so on, and stops at 50. When most is below least the loop never runs
    // and the answer is 0. least must be 1 or more, or n % d could divide by zero.
    const std::uint64_t top = std::min(n, most);
    for (std::uint64_t d = top; d >= least && top - d < 1000000; --d) {
        if (n % d == 0) {
            return d;
        }
    }
    return 0;
}

}  // namespace

// Equal times change nothing, so SCL and SDA moving at one instant don't bring closest_ to 0.
// last_ stays at the latest time seen, which keeps the unsigned difference from wrapping after a
// step back.
void EdgeSpacing::Mark(std::uint64_t t) {
    if (any_ && t < last_) {
        unordered_ = true;
    } else if (any_ && t > last_) {
        closest_ = std::min(closest_, t - last_);
    }
    any_ = true;
    last_ = std::max(last_, t);
}

void EdgeSpacing::Level(std::uint64_t t, int line, char level) {
    const char before = level_[line];
    if (before == level) {
        return;
    }
    level_[line] = level;
    Mark(t);
    if (before == 0) {
        return;  // the level it begins with
    }
    // gcd(0, t) is t, so the first edge sets the grid and later ones narrow it: edges at 600 and
    // 1000 give 200. Times count from 0, not from the first mark, because samples are floor(t / N)
    // of the time itself.
    grid_ = std::gcd(grid_, t);
    if (line == 0) {
        // The first SCL edge only starts the measurement; a phase needs two.
        if (clocked_ && t >= lastClock_) {
            shortestPhase_ = std::min(shortestPhase_, t - lastClock_);
        }
        clocked_ = true;
        lastClock_ = t;
    }
}

EdgeSpacing EdgeSpacing::InUnitsOf(std::uint64_t unit) const {
    EdgeSpacing s = *this;
    for (std::uint64_t *v : {&s.closest_, &s.shortestPhase_}) {
        *v = *v == kNone ? kNone : *v / unit;
    }
    // A grid of 0 stays 0, so a capture without edges is still recognised after the division.
    s.grid_ /= unit;
    s.last_ /= unit;
    s.lastClock_ /= unit;
    return s;
}

bool ScanVcdEdges(std::FILE *in, const std::string &scl, const std::string &sda,
                  EdgeSpacing &spacing, std::string &error) {
    CaptureInfo info;
    if (!ReadVcdHeader(in, info, error)) {
        return false;
    }
    std::string codes[2];  // of the first wire of each name
    for (int line = 0; line < 2; ++line) {
        const auto named =
            std::find(info.channels.begin(), info.channels.end(), line == 0 ? scl : sda);
        if (named != info.channels.end()) {
            codes[line] = info.codes[static_cast<std::size_t>(named - info.channels.begin())];
        }
    }
    spacing = EdgeSpacing{};
    bool timed = false;
    std::uint64_t now = 0;
    char early[2] = {0, 0};  // levels given before the first time
    // Both lines are tried, as one code may serve both names. A vector counts by its last digit.
    auto level = [&](const std::string &value, const std::string &of) {
        for (int line = 0; line < 2; ++line) {
            if (!value.empty() && of == codes[line]) {
                if (timed) {
                    spacing.Level(now, line, value.back());
                } else {
                    early[line] = value.back();
                }
            }
        }
    };
    char word[256];
    while (std::fscanf(in, "%255s", word) == 1) {
        const std::string w = word;
        if (w[0] == '#') {
            char *end = nullptr;
            now = std::strtoull(word + 1, &end, 10);
            // A lone "#" leaves strtoull at the end of the word, hence the length test; a minus
            // sign would be accepted and wrapped to a huge time.
            if (w.size() == 1 || *end != '\0' || w[1] == '-') {
                error = "unreadable time '" + w + "' in the dump";
                return false;
            }
            if (!timed) {
                timed = true;
                spacing.Mark(now);
                spacing.Level(now, 0, early[0]);  // none given is no level
                spacing.Level(now, 1, early[1]);
            }
        } else if (w == "$comment") {
            // Free text could otherwise be taken for times or value changes.
            while (std::fscanf(in, "%255s", word) == 1 && std::strcmp(word, "$end") != 0) {
            }
        } else if (std::strchr("bBrR", w[0]) != nullptr) {
            // Vector and real values are followed by their code as a separate word, while a scalar
            // such as "1!" holds both in one.
            if (std::fscanf(in, "%255s", word) == 1) {
                level(w.substr(1), word);
            }
        } else if (w[0] != '$') {  // $dumpvars and the like hold values; their words pass
            level(w.substr(0, 1), w.substr(1));
        }
    }
    // The last time may carry no change, yet its distance from the last edge limits the factor
    // too.
    if (timed) {
        spacing.Mark(now);
    }
    return true;
}

bool ChooseDownsample(const EdgeSpacing &spacing, std::uint64_t asked, std::uint64_t &factor,
                      std::string &error) {
    // With times out of order this becomes 0, which forces the unasked factor down to 1.
    const std::uint64_t closest = spacing.Unordered() ? 0 : spacing.Closest();
    if (asked > 0) {
        if (asked > 1 && spacing.Unordered()) {
            error = "the dump's times go backwards: it cannot be downsampled";
            return false;
        }
        if (asked > 1 && asked > closest) {
            error = "its closest edges are " + std::to_string(closest) +
                    " samples apart: --downsample " + std::to_string(asked) +
                    " would put two on one sample (at most " + std::to_string(closest) + ")";
            return false;
        }
        factor = asked;
        return true;
    }
    // Unasked: 1 without edges, else the most the closest edges and SCL's
    // phases leave, a divisor of the edges' grid where one is near it.
    const std::uint64_t phases = spacing.ShortestClockPhase() / kSamplesPerClockPhase;
    // With closest edges and grid both 100 and a shortest SCL phase of 500, phases is 500 / 8 =
    // 62, so safe is 62 and the largest divisor of 100 up to it gives a factor of 50.
    const std::uint64_t safe = spacing.Grid() == 0 ? 0 : std::min(closest, phases);
    const std::uint64_t exact = Divisor(spacing.Grid(), kLeastUnaskedFactor, safe);
    factor = safe < kLeastUnaskedFactor ? 1 : exact != 0 ? exact : safe;
    return true;
}

}  // namespace ar0330::simcli

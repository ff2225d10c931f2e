// SPDX-License-Identifier: MIT
#include "wire_downsample.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string_view>

namespace ar0330::simcli {
namespace {

// The words of a file, whitespace apart, a line at a time.
class Words {
  public:
    explicit Words(std::FILE *in) : in_(in) {}
    Words(const Words &) = delete;
    Words &operator=(const Words &) = delete;
    ~Words() { std::free(line_); }

    bool Next(std::string_view &word) {
        for (;;) {
            while (at_ < length_ && std::strchr(" \t\r\n", line_[at_]) != nullptr) {
                ++at_;
            }
            if (at_ < length_) {
                const std::size_t from = at_;
                while (at_ < length_ && std::strchr(" \t\r\n", line_[at_]) == nullptr) {
                    ++at_;
                }
                word = std::string_view(line_ + from, at_ - from);
                return true;
            }
            const ssize_t n = getline(&line_, &capacity_, in_);
            if (n <= 0) {
                return false;
            }
            length_ = static_cast<std::size_t>(n);
            at_ = 0;
        }
    }

  private:
    std::FILE *in_;
    char *line_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    std::size_t at_ = 0;
};

// The largest divisor of `n` (1 or more) not above `most`, in the fewer of
// `most` and sqrt(n) steps.
std::uint64_t LargestDivisor(std::uint64_t n, std::uint64_t most) {
    if (most >= n) {
        return n;
    }
    if (most <= n / most) {
        for (std::uint64_t d = most; d > 1; --d) {
            if (n % d == 0) {
                return d;
            }
        }
        return 1;
    }
    std::uint64_t best = 1;
    for (std::uint64_t d = 1; d <= n / d; ++d) {
        if (n % d == 0) {
            best = std::max(best, n / d <= most ? n / d : d);
        }
    }
    return best;
}

}  // namespace

void EdgeSpacing::Event(std::uint64_t t) {
    if (any_ && t < last_) {
        unordered_ = true;
    } else if (any_ && t > last_) {
        closest_ = std::min(closest_, t - last_);
    }
    any_ = true;
    last_ = std::max(last_, t);
}

void EdgeSpacing::Mark(std::uint64_t t) {
    Event(t);
}

void EdgeSpacing::Level(std::uint64_t t, int line, char level) {
    const char before = level_[line];
    if (before == level) {
        return;
    }
    level_[line] = level;
    Event(t);
    if (before == 0) {
        return;  // the level it begins with
    }
    grid_ = std::gcd(grid_, t);
    if (line == 0) {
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
    s.grid_ /= unit;
    s.last_ /= unit;
    s.lastClock_ /= unit;
    return s;
}

bool ScanVcdEdges(std::FILE *in, const std::string &scl, const std::string &sda,
                  EdgeSpacing &spacing, std::string &error) {
    Words words(in);
    std::string_view word;
    std::string codes[2];  // of SCL and SDA
    int varWord = 0;
    std::string code;
    while (words.Next(word) && word != "$enddefinitions") {
        if (word == "$var") {
            varWord = 1;
        } else if (word == "$end") {
            varWord = 0;
        } else if (varWord > 0 && ++varWord == 4) {
            code = word;  // type, width, code, then the name
        } else if (varWord == 5) {
            for (int line = 0; line < 2; ++line) {
                if (codes[line].empty() && word == (line == 0 ? scl : sda)) {
                    codes[line] = code;
                }
            }
        }
    }
    spacing = EdgeSpacing{};
    bool timed = false;
    std::uint64_t now = 0;
    char early[2] = {0, 0};  // levels given before the first time
    auto level = [&](std::string_view value, std::string_view of) {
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
    while (words.Next(word)) {
        if (word[0] == '#') {
            char *end = nullptr;
            const std::string text(word.substr(1));
            const unsigned long long t = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || text[0] == '-') {
                error = "unreadable time '" + std::string(word) + "' in the dump";
                return false;
            }
            now = t;
            if (!timed) {
                timed = true;
                spacing.Mark(now);
                for (int line = 0; line < 2; ++line) {
                    if (early[line] != 0) {
                        spacing.Level(now, line, early[line]);
                    }
                }
            }
        } else if (word == "$comment") {
            while (words.Next(word) && word != "$end") {
            }
        } else if (word[0] == '$') {
            // $dumpvars and the like hold values; their words pass.
        } else if (std::strchr("bBrR", word[0]) != nullptr) {
            const std::string value(word.substr(1));
            if (words.Next(word)) {
                level(value, word);
            }
        } else {
            level(word.substr(0, 1), word.substr(1));
        }
    }
    if (timed) {
        spacing.Mark(now);
    }
    return true;
}

bool ChooseDownsample(const EdgeSpacing &spacing, std::uint64_t asked, std::uint64_t &factor,
                      std::string &error) {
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
    factor = 1;
    if (closest == 0 || spacing.Grid() == 0) {
        return true;
    }
    const std::uint64_t phases = spacing.ShortestClockPhase() / kSamplesPerClockPhase;
    const std::uint64_t safe = std::min(closest, phases);
    if (safe < kLeastUnaskedFactor) {
        return true;
    }
    const std::uint64_t exact = LargestDivisor(spacing.Grid(), safe);
    factor = exact >= kLeastUnaskedFactor ? exact : safe;
    return true;
}

}  // namespace ar0330::simcli

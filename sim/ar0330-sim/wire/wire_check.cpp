// SPDX-License-Identifier: MIT
#include "wire_check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace ar0330::simcli {
namespace {

struct Write {
    std::uint16_t reg;
    std::uint16_t value;
    std::uint64_t pauseNsBefore;  // asked for since the write before
};

std::vector<Write> Writes(const WireExpectation &expected) {
    std::vector<Write> writes;
    std::uint64_t pause = 0;
    for (const sim::BusStep &step : expected.startup) {
        if (step.pause) {
            pause += step.pauseNs;
        } else {
            writes.push_back({step.reg, step.value, pause});
            pause = 0;
        }
    }
    return writes;
}

// The sensor took `t` as write `w`.
bool Wrote(const WireTransfer &t, const Write &w) {
    return t.firstNack < 0 && t.IsRegisterWrite() && t.Register() == w.reg && t.Value() == w.value;
}

// A transfer the sensor refused, sent as far as the refusal: it stands for
// the write it began, where the register bytes it got that far are that
// write's.
bool Attempts(const WireTransfer &t, const Write &w) {
    const std::uint8_t reg[2] = {static_cast<std::uint8_t>(w.reg >> 8),
                                 static_cast<std::uint8_t>(w.reg)};
    return t.firstNack >= 0 && t.messages == 1 && !t.read && t.byteCount <= 4 &&
           std::equal(t.bytes, t.bytes + std::min<std::size_t>(t.byteCount, 2), reg);
}

// How the held transfers stand against the expected writes, in order: write
// `write` against transfer `transfer`, where a missing write's transfer is
// the next one and an extra transfer's write the next one.
enum class Kind { kPair, kMissing, kExtra };
struct Step {
    Kind kind;
    std::size_t write;
    std::size_t transfer;
};

// Places the held transfers against the expected writes with the fewest
// findings: a write of the expected register with another value differs, a
// transfer the sensor refused is that one finding whether it stands for a
// write or is extra, anything else is missing or extra. Of placements as
// good, the one that pairs the most writes, then the one that takes the
// fewest transfers, wins; the transfers it leaves belong to the frames.
std::vector<Step> Place(const std::vector<Write> &writes, const std::vector<WireTransfer> &held) {
    const std::size_t n = writes.size();
    const std::size_t m = held.size();
    struct Cell {
        std::size_t cost;
        std::size_t pairs;
        Kind from;  // the step that reaches it
    };
    auto same = [&](std::size_t i, std::size_t j) {
        return (held[j].IsRegisterWrite() && held[j].Register() == writes[i].reg) ||
               Attempts(held[j], writes[i]);
    };
    std::vector<Cell> table((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> Cell & { return table[i * (m + 1) + j]; };
    auto better = [](Cell a, Cell b) {
        return a.cost != b.cost ? a.cost < b.cost : a.pairs > b.pairs;
    };
    // A refused transfer adds nothing: its NACK is reported apart.
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j <= m; ++j) {
            Cell best = {i > 0 ? at(i - 1, j).cost + 1 : 0, i > 0 ? at(i - 1, j).pairs : 0,
                         Kind::kMissing};
            if (j > 0) {
                const Cell extra = {at(i, j - 1).cost + (held[j - 1].firstNack < 0 ? 1 : 0),
                                    at(i, j - 1).pairs, Kind::kExtra};
                best = i == 0 || better(extra, best) ? extra : best;
            }
            if (i > 0 && j > 0 && same(i - 1, j - 1)) {
                const WireTransfer &t = held[j - 1];
                const std::size_t differs = t.firstNack < 0 && t.Value() != writes[i - 1].value;
                const Cell pair = {at(i - 1, j - 1).cost + differs, at(i - 1, j - 1).pairs + 1,
                                   Kind::kPair};
                best = better(best, pair) ? best : pair;
            }
            at(i, j) = best;
        }
    }
    std::size_t end = 0;
    for (std::size_t j = 1; j <= m; ++j) {
        end = better(at(n, j), at(n, end)) ? j : end;
    }
    std::vector<Step> steps;
    for (std::size_t i = n, j = end; i > 0 || j > 0;) {
        const Kind kind = at(i, j).from;
        i -= kind != Kind::kExtra ? 1 : 0;
        j -= kind != Kind::kMissing ? 1 : 0;
        steps.push_back({kind, i, j});
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// "1 pause", "5 pauses".
std::string Count(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

WireCheck::WireCheck(const WireExpectation &expected, double sampleRate, std::FILE *findings)
    : expected_(&expected),
      checked_(&expected),
      rate_(sampleRate),
      out_(findings),
      hold_(Writes(expected).size() + kLookahead),
      wdr_(expected.wdr) {}

void WireCheck::SetCandidates(const std::vector<WireExpectation> *candidates, bool modeGiven) {
    candidates_ = candidates;
    modeGiven_ = modeGiven;
    for (const WireExpectation &c : *candidates) {
        hold_ = std::max(hold_, Writes(c).size() + kLookahead);
    }
}

// Of the driver's start-ups, the one the held transfers hold: the most of
// its writes in order, less those missing; of start-ups as good, the one
// expected, then the first. One that holds fewer than half its writes is
// none.
void WireCheck::Choose() {
    if (candidates_ == nullptr) {
        return;
    }
    auto score = [&](const WireExpectation &e) {
        const std::vector<Write> want = Writes(e);
        std::vector<std::size_t> row(held_.size() + 1, 0), next(held_.size() + 1, 0);
        for (const Write &w : want) {
            for (std::size_t j = 1; j <= held_.size(); ++j) {
                next[j] = Wrote(held_[j - 1], w) ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
            }
            std::swap(row, next);
        }
        return 2 * static_cast<long>(row.back()) - static_cast<long>(want.size());
    };
    const bool first = sections_.size() == 1;
    // A later section's start-up is named as the driver's sequences are.
    const WireExpectation *asked = first ? checked_ : &candidates_->front();
    long best = score(*asked);
    const WireExpectation *chosen = asked;
    for (const WireExpectation &c : *candidates_) {
        if (const long s = score(c); s > best) {
            best = s;
            chosen = &c;
        }
    }
    const bool found = best > 0;
    if (!found) {
        chosen = first ? checked_ : expected_;
    }
    twins_ = found ? Twins(*chosen) : std::vector<const WireExpectation *>();
    expected_ = chosen;
    const std::string also = Also(*chosen, false);
    if (!first) {
        std::fprintf(out_,
                     "section %zu from transfer %zu (%.4f ms): a start-up again, %s%s (%s)%s\n",
                     sections_.size(), held_.front().index, Ms(held_.front().startSample),
                     found ? "" : "none of the driver's; judged against ", chosen->sequence.c_str(),
                     chosen->mode.c_str(), also.c_str());
        return;
    }
    checked_ = chosen;
    found_ = found;
    if (modeGiven_ && chosen->startup != asked->startup) {
        Record(held_.empty() ? 0.0 : Ms(held_.front().startSample), "mode");
        std::fprintf(out_,
                     "  at the start of the capture: the start-up is %s (%s)%s, not the one of "
                     "%s, which was asked; judged as %s\n",
                     chosen->sequence.c_str(), chosen->mode.c_str(), also.c_str(),
                     asked->mode.c_str(), chosen->sequence.c_str());
    }
}

std::vector<const WireExpectation *> WireCheck::Twins(const WireExpectation &e) const {
    std::vector<const WireExpectation *> twins;
    for (const WireExpectation &c : *candidates_) {
        if (c.sequence != e.sequence && c.startup == e.startup) {
            twins.push_back(&c);
        }
    }
    return twins;
}

// " (its writes are also those of X)" for the start-ups that write the same.
std::string WireCheck::Also(const WireExpectation &chosen, bool byPeriod) const {
    std::string same;
    for (const WireExpectation *c : Twins(chosen)) {
        same += (same.empty() ? "" : ", ") + c->sequence;
    }
    return same.empty() ? ""
                        : " (its writes are also those of " + same +
                              (byPeriod ? "; its frame period is this one's)" : ")");
}

// A write of a start-up's first register and value, outside the sync table:
// the host starts the sensor again.
bool WireCheck::StartsAgain(const WireTransfer &t) const {
    const std::vector<std::uint16_t> &sync = expected_->syncRegisters;
    if (candidates_ == nullptr || t.firstNack >= 0 || !t.IsRegisterWrite() ||
        std::find(sync.begin(), sync.end(), t.Register()) != sync.end()) {
        return false;
    }
    return std::any_of(candidates_->begin(), candidates_->end(), [&](const WireExpectation &c) {
        const auto write = std::find_if(c.startup.begin(), c.startup.end(),
                                        [](const sim::BusStep &step) { return !step.pause; });
        return write != c.startup.end() && write->reg == t.Register() && write->value == t.Value();
    });
}

void WireCheck::Record(double ms, const char *kind) {
    ++findings_;
    ++(inStartup_ ? section().counts : frameCounts_)[kind];
    if (record_ != nullptr) {
        record_->findings.push_back({ms, findings_, kind, inStartup_});
    }
}

void WireCheck::Report(const WireTransfer *at, const char *kind, const char *format, ...) {
    Record(Ms(at != nullptr ? at->startSample : lastStop_), kind);
    if (at != nullptr) {
        std::fprintf(out_, "  transfer %zu at sample %llu (%.4f ms): ", at->index,
                     static_cast<unsigned long long>(at->startSample), Ms(at->startSample));
    } else {
        std::fputs("  at the end of the capture: ", out_);
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
    std::fputc('\n', out_);
}

bool WireCheck::ReportNack(const WireTransfer &t) {
    if (t.firstNack < 0) {
        return false;
    }
    const std::string what = t.firstNack > 0 ? "data byte " + std::to_string(t.firstNack)
                             : t.Unanswered()
                                 ? std::string("address")
                                 : "the address of message " + std::to_string(t.nackMessage) +
                                       ", after a repeated start";
    Report(&t, "nack", "not acknowledged (%s)", what.c_str());
    return true;
}

void WireCheck::Take(const WireTransfer &transfer) {
    if (transfer.address != sim::chip::kDeviceAddress) {
        ++others_;
        return;
    }
    if (!inStartup_ && StartsAgain(transfer)) {
        CloseBurst();
        sections_.emplace_back();
        inStartup_ = true;
    }
    if (!inStartup_) {
        TakeFrame(transfer);
        return;
    }
    held_.push_back(transfer);
    if (held_.size() >= hold_) {
        ResolveStartup();
    }
}

void WireCheck::Finish() {
    if (inStartup_) {
        ResolveStartup();
    }
    CloseBurst();
    // A capture that may begin after the start-up still needs the camera
    // running: a bus without the sensor on it holds nothing.
    if (sections_.front().absent && startupOptional_ && !section().burstOpen) {
        Report(nullptr, "no sensor", "not one transfer to the sensor (0x%02X)",
               sim::chip::kDeviceAddress);
    }
}

// Follows the sensor's exposure registers through every register write.
void WireCheck::Track(const WireTransfer &t) {
    const std::pair<std::uint16_t, std::uint32_t *> followed[] = {
        {sim::chip::kFrameLengthLines, &exposure_.frameLines},
        {sim::chip::kCoarseIntegrationTime, &exposure_.intTime},
        {sim::chip::kAnalogGain, &exposure_.againCode},
        {sim::chip::kGlobalGain, &exposure_.dgain}};
    for (const auto &[reg, value] : followed) {
        if (t.IsRegisterWrite() && t.Register() == reg) {
            *value = t.Value();
            return;
        }
    }
}

void WireCheck::ResolveStartup() {
    Choose();
    // The sensor as it leaves reset.
    exposure_.frameLines = expected_->baseFrameLines;
    exposure_.againCode = sim::chip::PowerOnValue(sim::chip::kAnalogGain);
    exposure_.dgain = sim::chip::PowerOnValue(sim::chip::kGlobalGain);
    const std::vector<Write> writes = Writes(*expected_);
    section().writes = writes.size();
    section().pauses = expected_->startup.size() - writes.size();
    const std::vector<Step> steps = Place(writes, held_);
    section().inOrder =
        static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), [&](const Step &s) {
            return s.kind == Kind::kPair && Wrote(held_[s.transfer], writes[s.write]);
        }));
    if (!writes.empty() && section().inOrder == 0) {
        // Not one write of it as the driver wrote it: the capture began after
        // the start-up.
        section().counts["missing"] = writes.size();
        section().absent = true;
        if (!startupOptional_) {
            Record(0.0, "no start-up");
        }
        std::fprintf(
            out_, "  at the start of the capture: no start-up, none of its %zu writes%s\n",
            writes.size(),
            startupOptional_ ? ": the capture began after it, the frames are checked alone" : "");
        HandOver(0);
        return;
    }

    // The pauses the driver asked, each measured where the capture has it:
    // at the longest gap from the transfer before the write it came before
    // (or before the extra transfers ahead of that write) to that write's
    // transfer, or the one after where the write is missing. Pauses measured
    // at one gap add up.
    auto gap = [&](std::size_t j) { return held_[j].startSample - held_[j - 1].stopSample; };
    std::map<std::size_t, std::uint64_t> pauses;  // asked, by the transfer measured before
    std::size_t firstExtra = 0;  // of the extra transfers just before, else the next one
    for (const Step &s : steps) {
        if (s.kind == Kind::kExtra) {
            continue;
        }
        if (writes[s.write].pauseNsBefore > 0 && firstExtra > 0 && s.transfer < held_.size()) {
            std::size_t after = firstExtra;
            for (std::size_t x = firstExtra + 1; x <= s.transfer; ++x) {
                after = gap(x) > gap(after) ? x : after;
            }
            pauses[after] += writes[s.write].pauseNsBefore;
        }
        firstExtra = s.transfer + (s.kind == Kind::kPair ? 1 : 0);
    }

    std::size_t taken = 0;
    for (const Step &s : steps) {
        if (s.kind == Kind::kMissing) {
            const bool before = s.transfer < held_.size();
            Report(before ? &held_[s.transfer] : nullptr, "missing",
                   "missing%s: 0x%04X = 0x%04X (start-up write %zu)", before ? " before it" : "",
                   writes[s.write].reg, writes[s.write].value, s.write);
            continue;
        }
        const WireTransfer &t = held_[s.transfer];
        taken = s.transfer + 1;
        if (const auto pause = pauses.find(s.transfer); pause != pauses.end()) {
            const double asked = static_cast<double>(pause->second) / 1e6;
            // On the analyser's grid the pause lasted less than one sample
            // more than measured: short when even that falls short.
            if (Ms(gap(s.transfer) + 1) <= asked) {
                Report(&t, "pause",
                       "pause before it %.4f ms from the end of transfer %zu, the driver asked %g "
                       "ms",
                       Ms(gap(s.transfer)), held_[s.transfer - 1].index, asked);
            }
        }
        ReportNack(t);
        Track(t);
        if (t.firstNack >= 0 || (s.kind == Kind::kPair && Wrote(t, writes[s.write]))) {
            continue;  // a NACK is its finding
        }
        if (s.kind == Kind::kPair) {
            Report(&t, "differs",
                   "0x%04X = 0x%04X differs, the driver wrote 0x%04X (start-up write %zu)",
                   writes[s.write].reg, t.Value(), writes[s.write].value, s.write);
            continue;
        }
        if (t.IsRegisterWrite()) {
            Report(&t, "extra", "extra write 0x%04X = 0x%04X in the start-up", t.Register(),
                   t.Value());
        } else {
            Report(&t, "extra", "extra transfer in the start-up, not a register write (%s)",
                   t.Shape().c_str());
        }
    }
    if (taken > 0) {
        lastStop_ = held_[taken - 1].stopSample;
        if (record_ != nullptr) {
            record_->startupEndMs = Ms(lastStop_);
        }
    }
    HandOver(taken);
}

// WDR frames write one integration time of the pair a burst, long and short
// in turn, every frame; linear frames write it where it changes, and a linear
// AE does not swing it long and short frame by frame.
// A section's frames of the other mode are one finding.
void WireCheck::JudgeWdr() {
    Section &s = section();
    std::vector<std::uint32_t> &ints = s.ints;
    const bool skipped = burstAfterFrames_ > 1;
    const bool one = burstIntegrations_ == 1;
    if (!one || skipped) {
        ints.clear();
    }
    if (one) {
        ints.push_back(exposure_.intTime);
        if (ints.size() > 4) {
            ints.erase(ints.begin());
        }
    }
    const std::size_t n = ints.size();
    auto step = [&](std::size_t k) {
        return static_cast<long>(ints[n - k]) - static_cast<long>(ints[n - k - 1]);
    };
    // The last two steps one way twice, or the last three in turn.
    const bool onward = n >= 3 && step(1) * step(2) > 0;
    const bool swings = n >= 4 && step(1) * step(2) < 0 && step(2) * step(3) < 0;
    if (!modeGiven_ && !s.wdrFound) {
        // Found from the frames: a swing is WDR, a burst without the
        // integration time, a frame without a burst or a steady course linear.
        if (swings || !one || skipped || onward) {
            wdr_ = swings;
            s.wdrFound = true;
        }
        return;
    }
    if (s.wdrSaid) {
        return;
    }
    char why[160] = "";
    if (wdr_ && !one) {
        std::snprintf(why, sizeof why, "%zu integration times in the burst", burstIntegrations_);
    } else if (wdr_ && skipped) {
        std::snprintf(why, sizeof why, "no burst in the %zu %s before it", burstAfterFrames_ - 1,
                      burstAfterFrames_ == 2 ? "frame" : "frames");
    } else if (wdr_ && onward) {
        std::snprintf(why, sizeof why, "the integration time goes %s three times in a row",
                      step(1) > 0 ? "up" : "down");
    } else if (!wdr_ && swings) {
        std::snprintf(why, sizeof why,
                      "the integration time swings long and short frame by frame (%u, %u, %u, "
                      "%u lines)",
                      ints[n - 4], ints[n - 3], ints[n - 2], ints[n - 1]);
    }
    if (why[0] != '\0') {
        s.wdrSaid = true;
        Report(&burstFirst_, "mode",
               wdr_ ? "%s: these are not WDR frames, which write the integration times of "
                      "their pair in turn every frame"
                    : "%s: these are WDR frames, where the mode is linear",
               why);
    }
}

// The held transfers from `from` on belong to the frames.
void WireCheck::HandOver(std::size_t from) {
    inStartup_ = false;
    for (std::size_t k = from; k < held_.size(); ++k) {
        TakeFrame(held_[k]);
    }
    held_.clear();
    held_.shrink_to_fit();
}

void WireCheck::CloseBurst() {
    if (!section().burstOpen) {
        return;
    }
    const std::uint32_t lines = exposure_.frameLines;
    const std::uint32_t margin = expected_->integrationMargin;
    if (burstExposureAt_ && exposure_.intTime + margin > lines) {
        Report(&*burstExposureAt_, "integration",
               "integration time %u lines with a frame length of %u: at most %u allowed",
               exposure_.intTime, lines, lines > margin ? lines - margin : 0);
    }
    burstExposureAt_.reset();
    JudgeWdr();
    if (record_ != nullptr) {
        exposure_.ms = Ms(burstFirst_.startSample);
        exposure_.frameMs = 1000.0 * lines / expected_->lineRate;
        record_->frames.push_back(exposure_);
        record_->endMs = Ms(lastStop_);
    }
}

void WireCheck::TakeFrame(const WireTransfer &t) {
    const double frameSamples =
        rate_ * static_cast<double>(expected_->baseFrameLines) / expected_->lineRate;
    // Bursts are far shorter than half a frame; the gaps between them are not.
    const bool first = !section().burstOpen;
    if (first || static_cast<double>(t.startSample - lastStop_) >= frameSamples / 2) {
        CloseBurst();
        // The burst before set the frame length of the frames since.
        const std::uint32_t lines = exposure_.frameLines;
        if (!first && lines > 0) {
            const double gap = static_cast<double>(t.startSample - burstFirst_.startSample);
            auto period = [&](const WireExpectation &e) { return rate_ * lines / e.lineRate; };
            auto frames = [&](const WireExpectation &e) {
                return std::max(1.0, std::round(gap / period(e)));
            };
            auto off = [&](const WireExpectation &e) {
                return std::fabs(gap / (frames(e) * period(e)) - 1.0) > kPeriodTolerance;
            };
            // Of start-ups that write the same, the one whose frame period
            // the burst after the first shows.
            const auto twin = std::find_if(twins_.begin(), twins_.end(),
                                           [&](const WireExpectation *e) { return !off(*e); });
            if (off(*expected_) && twin != twins_.end()) {
                expected_ = *twin;
                if (sections_.size() == 1) {
                    checked_ = *twin;
                    byPeriod_ = true;
                } else {
                    std::fprintf(out_, "section %zu: the frames are those of %s (%s)\n",
                                 sections_.size(), (*twin)->sequence.c_str(),
                                 (*twin)->mode.c_str());
                }
            }
            twins_.clear();
            const double n = frames(*expected_);
            burstAfterFrames_ = static_cast<std::size_t>(n);
            if (off(*expected_)) {
                Report(&t, "period",
                       "burst begins %.4f ms after the one before: %.4f ms a frame over %g "
                       "%s, where a frame of %u lines takes %.4f ms",
                       Ms(static_cast<std::uint64_t>(gap)), Ms(static_cast<std::uint64_t>(gap)) / n,
                       n, n == 1.0 ? "frame" : "frames", lines,
                       1000.0 * lines / expected_->lineRate);
            }
        }
        section().burstOpen = true;
        burstFirst_ = t;
        burstIntegrations_ = 0;
        if (first) {
            burstAfterFrames_ = 0;
        }
        ++bursts_;
    }
    lastStop_ = t.stopSample;

    if (ReportNack(t)) {
        // The NACK is its one finding; a write sent whole is followed as the
        // host meant it.
        frameWrites_ += t.IsRegisterWrite() ? 1 : 0;
        // A write of the integration time refused is still the one the
        // host's frame meant to write.
        if (t.byteCount >= 2 &&
            (t.bytes[0] << 8 | t.bytes[1]) == sim::chip::kCoarseIntegrationTime) {
            ++burstIntegrations_;
        }
        Track(t);
        return;
    }
    if (!t.IsRegisterWrite()) {
        Report(&t, "not a write", "not a register write (%s)", t.Shape().c_str());
        return;
    }
    ++frameWrites_;
    const std::uint16_t reg = t.Register();
    const std::uint16_t value = t.Value();
    const std::vector<std::uint16_t> &sync = expected_->syncRegisters;
    if (std::find(sync.begin(), sync.end(), reg) == sync.end()) {
        Report(&t, "outside", "0x%04X = 0x%04X written, not a register of the sync table", reg,
               value);
        return;
    }
    if (reg == sim::chip::kAnalogGain && !sim::chip::IsAnalogGainCode(value)) {
        Report(&t, "gain", "analog gain code 0x%04X is not one of the sensor's", value);
    }
    burstIntegrations_ += reg == sim::chip::kCoarseIntegrationTime ? 1 : 0;
    if (reg == sim::chip::kFrameLengthLines || reg == sim::chip::kCoarseIntegrationTime) {
        burstExposureAt_ = t;
    }
    Track(t);
}

// The summary's lines.
std::string WireCheck::ModeLine() const {
    if (modeGiven_ || candidates_ == nullptr) {
        return "";
    }
    return (found_ ? "mode: the capture's start-up is " + checked_->sequence + " (" +
                         checked_->mode + ")" + Also(*checked_, byPeriod_)
                   : "mode: no start-up of the driver's matches the capture's; judged against " +
                         checked_->mode) +
           (!sections_.back().wdrFound ? ""
            : wdr_                     ? "; its frames are WDR"
                                       : "; its frames are linear") +
           "\n";
}

void WireCheck::PrintSummary(std::FILE *out, std::size_t emptyStarts) const {
    auto n = [](const Counts &counts, const char *kind) {
        const auto found = counts.find(kind);
        return found == counts.end() ? 0 : found->second;
    };
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        const Section &c = sections_[k];
        std::fprintf(
            out, "start-up %-3s %s and %s expected: ", k == 0 ? "" : std::to_string(k + 1).c_str(),
            Count(c.writes, "register write", "register writes").c_str(),
            Count(c.pauses, "pause", "pauses").c_str());
        if (c.absent && startupOptional_) {
            std::fputs("not in the capture, which began after it\n", out);
        } else {
            std::fprintf(out,
                         "%zu in order, %s, %zu missing, %zu extra, %zu not acknowledged, %s "
                         "short\n",
                         c.inOrder, Count(n(c.counts, "differs"), "differs", "differ").c_str(),
                         n(c.counts, "missing"), n(c.counts, "extra"), n(c.counts, "nack"),
                         Count(n(c.counts, "pause"), "pause", "pauses").c_str());
        }
    }
    std::fprintf(out,
                 "frames       %s, %s: %zu outside the sync table, %s, %s, %zu not "
                 "acknowledged\n",
                 Count(bursts_, "burst", "bursts").c_str(),
                 Count(frameWrites_, "register write", "register writes").c_str(),
                 n(frameCounts_, "outside") + n(frameCounts_, "not a write"),
                 Count(n(frameCounts_, "integration") + n(frameCounts_, "gain"), "illegal value",
                       "illegal values")
                     .c_str(),
                 Count(n(frameCounts_, "period"), "period off", "periods off").c_str(),
                 n(frameCounts_, "nack"));
    std::fprintf(out, "other        %s to other addresses",
                 Count(others_, "transfer", "transfers").c_str());
    if (emptyStarts > 0) {
        std::fprintf(out, ", %s stopped before an address",
                     Count(emptyStarts, "start", "starts").c_str());
    }
    std::fputc('\n', out);
    std::fprintf(out, "findings     %zu\n", findings_);
}

}  // namespace ar0330::simcli

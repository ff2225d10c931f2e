// SPDX-License-Identifier: MIT
#include "wire_check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "ar0330_chip.h"

namespace ar0330::simcli {

WireCheck::WireCheck(const WireExpectation &expected, double sampleRate, std::FILE *findings)
    : expected_(&expected), checked_(&expected), rate_(sampleRate), out_(findings) {
    Expect(expected);
    hold_ = writes_.size() + kLookahead;
    held_.reserve(hold_);
    wdr_ = expected.wdr;
}

void WireCheck::SetCandidates(const std::vector<WireExpectation> *candidates, bool modeGiven) {
    candidates_ = candidates;
    modeGiven_ = modeGiven;
    wdrKnown_ = modeGiven;
    for (const WireExpectation &c : *candidates) {
        const auto writes = std::count_if(c.startup.begin(), c.startup.end(),
                                          [](const sim::BusStep &step) { return !step.pause; });
        hold_ = std::max(hold_, static_cast<std::size_t>(writes) + kLookahead);
    }
}

// The writes and pauses of a start-up, and the sensor as it leaves reset.
void WireCheck::Expect(const WireExpectation &expected) {
    expected_ = &expected;
    writes_.clear();
    pauses_ = 0;
    std::uint64_t pause = 0;
    for (const sim::BusStep &step : expected.startup) {
        if (step.pause) {
            pause += step.pauseNs;
            ++pauses_;
        } else {
            writes_.push_back({step.reg, step.value, pause});
            pause = 0;
        }
    }
    section().writes = writes_.size();
    section().pauses = pauses_;
    frameLength_ = expected.baseFrameLines;
    againCode_ = sim::chip::PowerOnValue(sim::chip::kAnalogGain);
    dgain_ = sim::chip::PowerOnValue(sim::chip::kGlobalGain);
}

// Of the driver's start-ups, the one the held transfers hold: the most of
// its writes in order, less those missing; of start-ups as good, the one
// expected, then the first. One that holds fewer than half its writes is
// none.
void WireCheck::Choose() {
    if (candidates_ == nullptr) {
        return;
    }
    std::vector<std::uint32_t> got;
    for (const WireTransfer &t : held_) {
        if (t.firstNack < 0 && t.IsRegisterWrite()) {
            got.push_back(static_cast<std::uint32_t>(t.Register()) << 16 | t.Value());
        }
    }
    auto score = [&](const WireExpectation &e) {
        std::vector<std::uint32_t> want;
        for (const sim::BusStep &step : e.startup) {
            if (!step.pause) {
                want.push_back(static_cast<std::uint32_t>(step.reg) << 16 | step.value);
            }
        }
        std::vector<std::size_t> row(got.size() + 1, 0), next(got.size() + 1, 0);
        for (const std::uint32_t w : want) {
            for (std::size_t j = 1; j <= got.size(); ++j) {
                next[j] = w == got[j - 1] ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
            }
            std::swap(row, next);
        }
        return 2 * static_cast<long>(row.back()) - static_cast<long>(want.size());
    };
    // A later section's start-up is named as the driver's sequences are.
    const WireExpectation *asked = sections_.size() == 1 ? checked_ : &candidates_->front();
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
        chosen = sections_.size() == 1 ? checked_ : expected_;
    }
    twins_.clear();
    for (const WireExpectation &c : *candidates_) {
        if (found && c.sequence != chosen->sequence && c.startup == chosen->startup) {
            twins_.push_back(&c);
        }
    }
    const std::string also = Also(chosen, false);
    Expect(*chosen);
    if (sections_.size() == 1) {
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
        modeLine_ = found ? "mode: the capture's start-up is " + chosen->sequence + " (" +
                                chosen->mode + ")" + also
                          : "mode: no start-up of the driver's matches the capture's; judged "
                            "against " +
                                chosen->mode;
    } else {
        std::fprintf(out_,
                     found
                         ? "section %zu from transfer %zu (%.4f ms): a start-up again, %s (%s)%s\n"
                         : "section %zu from transfer %zu (%.4f ms): a start-up again, none of the "
                           "driver's; judged against %s (%s)%s\n",
                     sections_.size(), held_.front().index, Ms(held_.front().startSample),
                     chosen->sequence.c_str(), chosen->mode.c_str(), also.c_str());
    }
}

// " (its writes are also those of X)" for the start-ups that write the same.
std::string WireCheck::Also(const WireExpectation *chosen, bool byPeriod) const {
    std::string same;
    for (const WireExpectation &c : *candidates_) {
        if (c.sequence != chosen->sequence && c.startup == chosen->startup) {
            same += (same.empty() ? "" : ", ") + c.sequence;
        }
    }
    return same.empty() ? ""
                        : " (its writes are also those of " + same +
                              (byPeriod ? "; its frame period is this one's)" : ")");
}

// Of start-ups that write the same, the one whose frame period the burst
// after the first shows.
void WireCheck::Untwin(double gap) {
    for (const WireExpectation *twin : twins_) {
        const double period = rate_ * burstFrameLength_ / twin->lineRate;
        const double frames = std::max(1.0, std::round(gap / period));
        if (std::fabs(gap / (frames * period) - 1.0) <= kPeriodTolerance) {
            expected_ = twin;
            if (sections_.size() == 1) {
                checked_ = twin;
                if (found_) {
                    modeLine_ = "mode: the capture's start-up is " + twin->sequence + " (" +
                                twin->mode + ")" + Also(twin, true);
                }
            } else {
                std::fprintf(out_, "section %zu: the frames are those of %s (%s)\n",
                             sections_.size(), twin->sequence.c_str(), twin->mode.c_str());
            }
            break;
        }
    }
    twins_.clear();
}

// A write of a start-up's first register and value, outside the sync table:
// the host starts the sensor again.
bool WireCheck::StartsAgain(const WireTransfer &t) const {
    if (candidates_ == nullptr || t.firstNack >= 0 || !t.IsRegisterWrite() ||
        std::find(expected_->syncRegisters.begin(), expected_->syncRegisters.end(), t.Register()) !=
            expected_->syncRegisters.end()) {
        return false;
    }
    for (const WireExpectation &c : *candidates_) {
        for (const sim::BusStep &step : c.startup) {
            if (!step.pause) {
                if (step.reg == t.Register() && step.value == t.Value()) {
                    return true;
                }
                break;
            }
        }
    }
    return false;
}

void WireCheck::Record(double ms, const char *kind) {
    ++findings_;
    if (record_ != nullptr) {
        record_->findings.push_back({ms, findings_, kind, inStartup_});
    }
}

void WireCheck::Report(const WireTransfer &at, const char *kind, const char *format, ...) {
    Record(Ms(at.startSample), kind);
    std::fprintf(out_, "  transfer %zu at sample %llu (%.4f ms): ", at.index,
                 static_cast<unsigned long long>(at.startSample), Ms(at.startSample));
    std::va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
    std::fputc('\n', out_);
}

void WireCheck::ReportAtEnd(const char *kind, const char *format, ...) {
    Record(Ms(lastStop_), kind);
    std::fputs("  at the end of the capture: ", out_);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
    std::fputc('\n', out_);
}

std::size_t WireCheck::ReportNack(const WireTransfer &t) {
    if (t.firstNack < 0) {
        return 0;
    }
    const std::string what = t.firstNack > 0 ? "data byte " + std::to_string(t.firstNack)
                             : t.Unanswered()
                                 ? std::string("address")
                                 : "the address of message " + std::to_string(t.nackMessage) +
                                       ", after a repeated start";
    Report(t, "nack", "not acknowledged (%s)", what.c_str());
    return 1;
}

void WireCheck::Take(const WireTransfer &transfer) {
    if (transfer.address != expected_->device) {
        ++others_;
        return;
    }
    if (!inStartup_ && StartsAgain(transfer)) {
        CloseBurst();
        burstOpen_ = false;
        anyFrameTransfer_ = false;
        wdrSaid_ = false;
        wdrKnown_ = modeGiven_;
        ints_.clear();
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
    if (startupAbsent_ && startupOptional_ && !anyFrameTransfer_) {
        ReportAtEnd("no sensor", "not one transfer to the sensor (0x%02X)", expected_->device);
    }
}

// Follows the sensor's exposure registers through every register write.
void WireCheck::Track(const WireTransfer &t) {
    if (!t.IsRegisterWrite()) {
        return;
    }
    if (t.Register() == expected_->frameLengthRegister) {
        frameLength_ = t.Value();
    } else if (t.Register() == expected_->integrationRegister) {
        integration_ = t.Value();
    } else if (t.Register() == sim::chip::kAnalogGain) {
        againCode_ = t.Value();
    } else if (t.Register() == sim::chip::kGlobalGain) {
        dgain_ = t.Value();
    }
}

// A transfer the sensor refused, sent as far as the refusal: it stands for
// the write it began, where the register bytes it got that far are that
// write's.
bool WireCheck::Attempts(const WireTransfer &t, const Write &w) {
    if (t.firstNack < 0 || t.messages != 1 || t.read || t.byteCount > 4) {
        return false;
    }
    const std::uint8_t reg[2] = {static_cast<std::uint8_t>(w.reg >> 8),
                                 static_cast<std::uint8_t>(w.reg)};
    for (std::size_t k = 0; k < t.byteCount && k < 2; ++k) {
        if (t.bytes[k] != reg[k]) {
            return false;
        }
    }
    return true;
}

// Places the held transfers against the expected writes with the fewest
// findings: a write of the expected register with another value differs, a
// transfer the sensor refused is that one finding whether it stands for a
// write or is extra, anything else is missing or extra. Of placements as
// good, the one that pairs the most writes, then the one that takes the
// fewest transfers, wins; the transfers it leaves belong to the frames.
std::vector<WireCheck::Step> WireCheck::Place() const {
    const std::size_t n = writes_.size();
    const std::size_t m = held_.size();
    auto same = [&](std::size_t i, std::size_t j) {
        return (held_[j].IsRegisterWrite() && held_[j].Register() == writes_[i].reg) ||
               Attempts(held_[j], writes_[i]);
    };
    // What pairing write i with transfer j adds: its NACK is reported apart.
    auto pairCost = [&](std::size_t i, std::size_t j) -> std::size_t {
        return held_[j].firstNack < 0 && held_[j].Value() != writes_[i].value ? 1 : 0;
    };
    auto extraCost = [&](std::size_t j) -> std::size_t { return held_[j].firstNack < 0 ? 1 : 0; };
    struct Cell {
        std::size_t cost;
        std::size_t pairs;
    };
    std::vector<Cell> table((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> Cell & { return table[i * (m + 1) + j]; };
    auto better = [](Cell a, Cell b) {
        return a.cost != b.cost ? a.cost < b.cost : a.pairs > b.pairs;
    };
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j <= m; ++j) {
            if (i == 0 && j == 0) {
                at(i, j) = {0, 0};
                continue;
            }
            Cell best = {SIZE_MAX, 0};
            if (i > 0) {
                best = {at(i - 1, j).cost + 1, at(i - 1, j).pairs};
            }
            if (j > 0) {
                const Cell extra = {at(i, j - 1).cost + extraCost(j - 1), at(i, j - 1).pairs};
                best = i == 0 || better(extra, best) ? extra : best;
            }
            if (i > 0 && j > 0 && same(i - 1, j - 1)) {
                const Cell pair = {at(i - 1, j - 1).cost + pairCost(i - 1, j - 1),
                                   at(i - 1, j - 1).pairs + 1};
                best = better(pair, best) || !better(best, pair) ? pair : best;
            }
            at(i, j) = best;
        }
    }
    std::size_t end = 0;
    for (std::size_t j = 1; j <= m; ++j) {
        end = better(at(n, j), at(n, end)) ? j : end;
    }

    // Walk back to the steps.
    std::vector<Step> steps;
    for (std::size_t i = n, j = end; i > 0 || j > 0;) {
        const Cell here = at(i, j);
        if (i > 0 && j > 0 && same(i - 1, j - 1)) {
            const Cell before = at(i - 1, j - 1);
            if (here.cost == before.cost + pairCost(i - 1, j - 1) &&
                here.pairs == before.pairs + 1) {
                steps.push_back(Step::kPair);
                --i;
                --j;
                continue;
            }
        }
        if (i > 0 && here.cost == at(i - 1, j).cost + 1 && here.pairs == at(i - 1, j).pairs) {
            steps.push_back(Step::kMissing);
            --i;
        } else {
            steps.push_back(Step::kExtra);
            --j;
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// The pauses the driver asked, each measured where the capture has it: at
// the longest gap from the transfer before the write it came before (or
// before the extra transfers ahead of that write) to that write's transfer,
// or the one after where the write is missing. Pauses measured at one gap
// add up.
std::vector<WireCheck::PauseAt> WireCheck::PlacePauses(const std::vector<Step> &steps) const {
    std::vector<PauseAt> pauses;
    std::size_t firstExtra = 0;  // of the extra transfers just before, else the next one
    for (std::size_t i = 0, j = 0, k = 0; k < steps.size(); ++k) {
        if (steps[k] == Step::kExtra) {
            ++j;
            continue;
        }
        const std::uint64_t asked = writes_[i].pauseNsBefore;
        if (asked > 0 && firstExtra > 0 && j < held_.size()) {
            std::size_t after = firstExtra;
            for (std::size_t x = firstExtra + 1; x <= j; ++x) {
                after = Gap(x) > Gap(after) ? x : after;
            }
            if (!pauses.empty() && pauses.back().transfer == after) {
                pauses.back().askedNs += asked;
            } else {
                pauses.push_back({after, asked});
            }
        }
        ++i;
        j += steps[k] == Step::kPair ? 1 : 0;
        firstExtra = j;
    }
    return pauses;
}

void WireCheck::ResolveStartup() {
    Choose();
    const std::vector<Step> steps = Place();
    const std::size_t n = writes_.size();
    const std::size_t m = held_.size();
    std::size_t matching = 0;
    for (std::size_t i = 0, j = 0, k = 0; k < steps.size(); ++k) {
        const bool pair = steps[k] == Step::kPair;
        matching += pair && held_[j].firstNack < 0 && held_[j].Value() == writes_[i].value ? 1 : 0;
        i += steps[k] != Step::kExtra ? 1 : 0;
        j += steps[k] != Step::kMissing ? 1 : 0;
    }
    if (n > 0 && matching == 0) {
        // Not one write of it as the driver wrote it: the capture began after
        // the start-up.
        section().missing = n;
        section().absent = true;
        startupAbsent_ = startupAbsent_ || sections_.size() == 1;
        if (startupOptional_) {
            std::fprintf(out_,
                         "  at the start of the capture: no start-up, none of its %zu writes: "
                         "the capture began after it, the frames are checked alone\n",
                         n);
        } else {
            Record(0.0, "no start-up");
            std::fprintf(out_,
                         "  at the start of the capture: no start-up, none of its %zu writes\n", n);
        }
        HandOver(0);
        return;
    }

    const std::vector<PauseAt> pauses = PlacePauses(steps);
    std::size_t nextPause = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    for (Step step : steps) {
        if (step != Step::kMissing) {
            const WireTransfer &t = held_[j];
            if (nextPause < pauses.size() && pauses[nextPause].transfer == j) {
                const double asked = static_cast<double>(pauses[nextPause].askedNs) / 1e6;
                // On the analyser's grid the pause lasted less than one
                // sample more than measured: short when even that falls short.
                if (Ms(Gap(j) + 1) <= asked) {
                    ++section().shortPauses;
                    Report(t, "pause",
                           "pause before it %.4f ms from the end of transfer %zu, the driver "
                           "asked %g ms",
                           Ms(Gap(j)), held_[j - 1].index, asked);
                }
                ++nextPause;
            }
            section().nacks += ReportNack(t);
            Track(t);
        }
        switch (step) {
            case Step::kPair:
                if (held_[j].firstNack >= 0) {
                    // The NACK is its finding.
                } else if (held_[j].Value() == writes_[i].value) {
                    ++section().inOrder;
                } else {
                    ++section().differ;
                    Report(held_[j], "differs",
                           "0x%04X = 0x%04X differs, the driver wrote 0x%04X (start-up write %zu)",
                           writes_[i].reg, held_[j].Value(), writes_[i].value, i);
                }
                ++i;
                ++j;
                break;
            case Step::kMissing:
                ++section().missing;
                if (j < m) {
                    Report(held_[j], "missing",
                           "missing before it: 0x%04X = 0x%04X (start-up write %zu)",
                           writes_[i].reg, writes_[i].value, i);
                } else {
                    ReportAtEnd("missing", "missing: 0x%04X = 0x%04X (start-up write %zu)",
                                writes_[i].reg, writes_[i].value, i);
                }
                ++i;
                break;
            case Step::kExtra:
                if (held_[j].firstNack >= 0) {
                    ++j;  // the NACK is its finding
                    break;
                }
                ++section().extra;
                if (held_[j].IsRegisterWrite()) {
                    Report(held_[j], "extra", "extra write 0x%04X = 0x%04X in the start-up",
                           held_[j].Register(), held_[j].Value());
                } else {
                    Report(held_[j], "extra",
                           "extra transfer in the start-up, not a register write (%s)",
                           held_[j].Shape().c_str());
                }
                ++j;
                break;
        }
    }
    if (j > 0) {
        lastStop_ = held_[j - 1].stopSample;
        if (record_ != nullptr) {
            record_->startupEndMs = Ms(lastStop_);
        }
    }
    HandOver(j);
}

// WDR frames write one integration time of the pair a burst, long and short
// in turn, every frame; linear frames write it where it changes, and a linear
// AE does not swing it long and short frame by frame.
// A section's frames of the other mode are one finding.
void WireCheck::JudgeWdr() {
    const bool skipped = burstAfterFrames_ > 1;
    const bool one = burstIntegrations_ == 1;
    if (!one || skipped) {
        ints_.clear();
    }
    if (one) {
        ints_.push_back(integration_);
        if (ints_.size() > 4) {
            ints_.erase(ints_.begin());
        }
    }
    const std::size_t n = ints_.size();
    auto step = [&](std::size_t k) {
        return static_cast<long>(ints_[n - k]) - static_cast<long>(ints_[n - k - 1]);
    };
    // The last two steps one way twice, or the last three in turn.
    const bool onward = n >= 3 && step(1) * step(2) > 0;
    const bool swings = n >= 4 && step(1) * step(2) < 0 && step(2) * step(3) < 0;
    if (!wdrKnown_) {
        // Found from the frames: a swing is WDR, a burst without the
        // integration time, a frame without a burst or a steady course linear.
        if (swings || !one || skipped || onward) {
            wdr_ = swings;
            wdrKnown_ = true;
        }
        return;
    }
    if (wdrSaid_) {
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
                      ints_[n - 4], ints_[n - 3], ints_[n - 2], ints_[n - 1]);
    }
    if (why[0] != '\0') {
        wdrSaid_ = true;
        Report(burstFirst_, "mode",
               wdr_ ? "%s: these are not WDR frames, which write the integration times of "
                      "their pair in turn every frame"
                    : "%s: these are WDR frames, where the mode is linear",
               why);
    }
}

// The held transfers from `from` on belong to the frames.
void WireCheck::HandOver(std::size_t from) {
    inStartup_ = false;
    burstFrameLength_ = frameLength_;
    for (std::size_t k = from; k < held_.size(); ++k) {
        TakeFrame(held_[k]);
    }
    held_.clear();
    held_.shrink_to_fit();
}

void WireCheck::CloseBurst() {
    if (!burstOpen_) {
        return;
    }
    if (burstExposure_ && integration_ + expected_->integrationMargin > frameLength_) {
        ++illegal_;
        Report(burstExposureAt_, "integration",
               "integration time %u lines with a frame length of %u: at most %u allowed",
               integration_, frameLength_,
               frameLength_ > expected_->integrationMargin
                   ? frameLength_ - expected_->integrationMargin
                   : 0);
    }
    burstFrameLength_ = frameLength_;
    burstExposure_ = false;
    JudgeWdr();
    if (record_ != nullptr) {
        record_->frames.push_back({Ms(burstStart_), frameLength_, integration_, againCode_, dgain_,
                                   1000.0 * frameLength_ / expected_->lineRate});
        record_->endMs = Ms(lastStop_);
    }
}

void WireCheck::TakeFrame(const WireTransfer &t) {
    const double frameSamples =
        rate_ * static_cast<double>(expected_->baseFrameLines) / expected_->lineRate;
    // Bursts are far shorter than half a frame; the gaps between them are not.
    const bool first = !anyFrameTransfer_;
    anyFrameTransfer_ = true;
    if (first || static_cast<double>(t.startSample - lastStop_) >= frameSamples / 2) {
        CloseBurst();
        if (burstOpen_ && burstFrameLength_ > 0) {
            double period = rate_ * burstFrameLength_ / expected_->lineRate;
            const double gap = static_cast<double>(t.startSample - burstStart_);
            double frames = std::max(1.0, std::round(gap / period));
            if (!twins_.empty() && std::fabs(gap / (frames * period) - 1.0) > kPeriodTolerance) {
                Untwin(gap);
                period = rate_ * burstFrameLength_ / expected_->lineRate;
                frames = std::max(1.0, std::round(gap / period));
            }
            twins_.clear();
            burstAfterFrames_ = static_cast<std::size_t>(frames);
            if (std::fabs(gap / (frames * period) - 1.0) > kPeriodTolerance) {
                ++periodsOff_;
                Report(t, "period",
                       "burst begins %.4f ms after the one before: %.4f ms a frame over %g "
                       "%s, where a frame of %u lines takes %.4f ms",
                       Ms(static_cast<std::uint64_t>(gap)),
                       Ms(static_cast<std::uint64_t>(gap)) / frames, frames,
                       frames == 1.0 ? "frame" : "frames", burstFrameLength_,
                       1000.0 * burstFrameLength_ / expected_->lineRate);
            }
        }
        burstOpen_ = true;
        burstStart_ = t.startSample;
        burstIntegrations_ = 0;
        burstFirst_ = t;
        if (first) {
            burstAfterFrames_ = 0;
        }
        ++bursts_;
    }
    lastStop_ = t.stopSample;

    if (ReportNack(t) > 0) {
        // The NACK is its one finding; a write sent whole is followed as the
        // host meant it.
        ++frameNacks_;
        frameWrites_ += t.IsRegisterWrite() ? 1 : 0;
        // A write of the integration time refused is still the one the
        // host's frame meant to write.
        burstIntegrations_ +=
            t.byteCount >= 2 && (t.bytes[0] << 8 | t.bytes[1]) == expected_->integrationRegister
                ? 1
                : 0;
        Track(t);
        return;
    }
    if (!t.IsRegisterWrite()) {
        ++outside_;
        Report(t, "not a write", "not a register write (%s)", t.Shape().c_str());
        return;
    }
    ++frameWrites_;
    const std::uint16_t reg = t.Register();
    const std::uint16_t value = t.Value();
    if (std::find(expected_->syncRegisters.begin(), expected_->syncRegisters.end(), reg) ==
        expected_->syncRegisters.end()) {
        ++outside_;
        Report(t, "outside", "0x%04X = 0x%04X written, not a register of the sync table", reg,
               value);
        return;
    }
    if (reg == expected_->analogGainRegister && !sim::chip::IsAnalogGainCode(value)) {
        ++illegal_;
        Report(t, "gain", "analog gain code 0x%04X is not one of the sensor's", value);
    }
    burstIntegrations_ += reg == expected_->integrationRegister ? 1 : 0;
    if (reg == expected_->frameLengthRegister || reg == expected_->integrationRegister) {
        burstExposure_ = true;
        burstExposureAt_ = t;
    }
    Track(t);
}

}  // namespace ar0330::simcli

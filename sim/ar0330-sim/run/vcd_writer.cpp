// SPDX-License-Identifier: MIT
#include "vcd_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "ar0330_chip.h"
#include "decimal.h"
#include "input_limits.h"

namespace ar0330::simcli {
namespace {

enum Line { kScl, kSda };

// SCL and SDA laid out in dump time, each change written as it is made.
struct Wire {
    explicit Wire(std::uint32_t busHz)
        : bit(kVcdSampleRate / busHz), high(bit / 2), setup((bit - bit / 2) / 2) {}

    // One write of `value` to register `reg`, each byte acknowledged unless
    // the last is to be refused.
    void Transfer(std::uint16_t reg, std::uint16_t value, bool nackLast) {
        Set(now, kSda, 0);  // start: SDA falls while SCL is high
        now += high;
        Set(now, kScl, 0);
        // The address and the register's and the value's bytes, each followed
        // by the sensor's acknowledge.
        const std::uint64_t frame =
            std::uint64_t{sim::chip::kWriteAddress} << 32 | std::uint32_t{reg} << 16 | value;
        for (int shift = 32; shift >= 0; shift -= 8) {
            for (int i = 7; i >= 0; --i) {
                Bit(static_cast<int>((frame >> (shift + i)) & 1));
            }
            Bit(nackLast && shift == 0 ? 1 : 0);
        }
        // Stop: SDA low while SCL is low, SCL rises, then SDA.
        Clock(0);
        Set(now, kSda, 1);
        lastStop = now;
        now += 2 * bit;  // the bus stays idle a little between transfers
    }
    void Bit(int level) {
        Clock(level);
        Set(now, kScl, 0);
    }
    // SDA to `level` while SCL is low, then SCL's rise, to the end of the bit.
    void Clock(int level) {
        Set(now + setup, kSda, level);
        Set(now + bit - high, kScl, 1);
        now += bit;
    }
    void Set(std::uint64_t t, Line line, int level) {
        if (levels[line] == level) {
            return;
        }
        if (t != lastTime) {
            text += "#" + std::to_string(t) + "\n";
            lastTime = t;
        }
        levels[line] = level;
        text += {static_cast<char>('0' + level), line == kScl ? '!' : '"', '\n'};
    }

    const std::uint64_t bit;
    const std::uint64_t high;
    const std::uint64_t setup;
    std::uint64_t now = 10;
    std::uint64_t lastTime = 0;
    std::uint64_t lastStop = 0;
    int levels[2] = {1, 1};
    std::string text =
        "$comment AR0330 sensor bus $end\n"
        "$timescale 100 ns $end\n"
        "$scope module bus $end\n"
        "$var wire 1 ! SCL $end\n"
        "$var wire 1 \" SDA $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#0\n1!\n1\"\n";
};

}  // namespace

bool ParseWireFault(const std::string &text, WireFault &fault) {
    static const std::map<std::string, WireFaultKind> kKinds = {
        {"nack", WireFaultKind::kNack},       {"short-pause", WireFaultKind::kShortPause},
        {"value", WireFaultKind::kValue},     {"drop", WireFaultKind::kDrop},
        {"outside", WireFaultKind::kOutside},
    };
    const std::size_t at = text.find('@');
    const auto kind = kKinds.find(text.substr(0, at));
    long index = 0;
    if (kind == kKinds.end() ||
        (at != std::string::npos &&
         !sim::ReadWhole(std::string_view(text).substr(at + 1), 0L, kLargestIndex, index))) {
        return false;
    }
    fault = {kind->second, static_cast<std::size_t>(index)};
    return true;
}

bool VcdText(const BusTap &tap, std::uint32_t busHz, double lineRate, const WireFault &fault,
             std::string &text, std::string &error) {
    // The fault hits a pause (short-pause) or a transfer (the others).
    const bool onPause = fault.kind == WireFaultKind::kShortPause;
    auto hittable = [onPause](const BusTap::Event &e) {
        return !e.exposure && e.step.pause == onPause;
    };
    const auto made =
        static_cast<std::size_t>(std::count_if(tap.events.begin(), tap.events.end(), hittable));
    if (fault.kind != WireFaultKind::kNone && fault.index >= made) {
        error = "no " + std::string(onPause ? "pause " : "transfer ") +
                std::to_string(fault.index) + " for the fault: the session made " +
                std::to_string(made);
        return false;
    }

    Wire wire(busHz);
    auto samples = [](double seconds) {
        return static_cast<std::uint64_t>(std::ceil(seconds * kVcdSampleRate));
    };
    std::map<std::uint16_t, std::uint16_t> held;  // what the writes left on the sensor
    std::optional<std::uint64_t> exposureStart;
    std::size_t hittables = 0;
    for (const BusTap::Event &e : tap.events) {
        const sim::BusStep &step = e.step;
        if (e.exposure) {
            // Exposures follow each other a frame apart; the first begins a
            // frame after the start-up.
            const double frame = held[sim::chip::kFrameLengthLines] / lineRate;
            exposureStart = exposureStart.value_or(wire.lastStop) + samples(frame);
            wire.now = std::max(wire.now, *exposureStart);
            continue;
        }
        const WireFaultKind hit =
            hittable(e) && hittables++ == fault.index ? fault.kind : WireFaultKind::kNone;
        if (step.pause) {
            const std::uint64_t ns =
                hit == WireFaultKind::kShortPause ? step.pauseNs / 2 : step.pauseNs;
            wire.now += samples(static_cast<double>(ns) / 1e9);
            continue;
        }
        if (hit == WireFaultKind::kOutside) {
            wire.Transfer(sim::chip::kLineLengthPck, held[sim::chip::kLineLengthPck], false);
        }
        held[step.reg] = step.value;
        if (hit != WireFaultKind::kDrop) {
            wire.Transfer(
                step.reg,
                hit == WireFaultKind::kValue ? static_cast<std::uint16_t>(~step.value) : step.value,
                hit == WireFaultKind::kNack);
        }
    }
    // The dump ends a while after the last change, so that a decoder sees
    // the last stop whole.
    text = std::move(wire.text) + "#" + std::to_string(wire.now + 10 * wire.bit) + "\n";
    return true;
}

}  // namespace ar0330::simcli

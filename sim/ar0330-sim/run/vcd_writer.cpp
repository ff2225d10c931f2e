// SPDX-License-Identifier: MIT
#include "vcd_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ar0330_chip.h"

namespace ar0330::simcli {
namespace {

// SCL and SDA laid out in dump time, each change written as it is made.
class Wire {
  public:
    explicit Wire(std::uint32_t busHz)
        : bit_(kVcdSampleRate / busHz),
          high_(bit_ / 2),
          setup_((bit_ - bit_ / 2) / 2),
          text_(
              "$comment AR0330 sensor bus $end\n"
              "$timescale 100 ns $end\n"
              "$scope module bus $end\n"
              "$var wire 1 ! SCL $end\n"
              "$var wire 1 \" SDA $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n1!\n1\"\n") {}
    std::uint64_t now() const { return now_; }
    std::uint64_t bit() const { return bit_; }
    void WaitUntil(std::uint64_t t) { now_ = t > now_ ? t : now_; }

    // One transfer to the 7-bit address, each byte acknowledged unless the
    // last is to be refused.
    void Transfer(std::uint8_t address, const std::uint8_t *bytes, std::size_t count,
                  bool nackLast) {
        Set(now_, -1, 0);  // start: SDA falls while SCL is high
        now_ += high_;
        Set(now_, 0, -1);
        Byte(static_cast<std::uint8_t>(address << 1), false);
        for (std::size_t i = 0; i < count; ++i) {
            Byte(bytes[i], nackLast && i + 1 == count);
        }
        // Stop: SDA low while SCL is low, SCL rises, then SDA.
        Set(now_ + setup_, -1, 0);
        Set(now_ + bit_ - high_, 1, -1);
        now_ += bit_;
        Set(now_, -1, 1);
        lastStop_ = now_;
        now_ += 2 * bit_;  // the bus stays idle a little between transfers
    }
    std::uint64_t lastStop() const { return lastStop_; }
    // Ends the dump a while after the last change, so that a decoder sees
    // the last stop whole.
    std::string Finish() {
        text_ += "#" + std::to_string(now_ + 10 * bit_) + "\n";
        return std::move(text_);
    }

  private:
    void Byte(std::uint8_t value, bool nack) {
        for (int i = 7; i >= 0; --i) {
            Bit((value >> i) & 1);
        }
        Bit(nack ? 1 : 0);  // the sensor's acknowledge
    }
    void Bit(int level) {
        Set(now_ + setup_, -1, level);
        Set(now_ + bit_ - high_, 1, -1);
        now_ += bit_;
        Set(now_, 0, -1);
    }
    // Changes SCL and SDA at time t (-1 leaves a line as it is).
    void Set(std::uint64_t t, int scl, int sda) {
        const bool sclChanges = scl >= 0 && scl != scl_;
        const bool sdaChanges = sda >= 0 && sda != sda_;
        if (!sclChanges && !sdaChanges) {
            return;
        }
        char line[48];
        if (t != lastTime_) {
            std::snprintf(line, sizeof line, "#%llu\n", static_cast<unsigned long long>(t));
            text_ += line;
            lastTime_ = t;
        }
        if (sclChanges) {
            scl_ = scl;
            text_ += scl ? "1!\n" : "0!\n";
        }
        if (sdaChanges) {
            sda_ = sda;
            text_ += sda ? "1\"\n" : "0\"\n";
        }
    }

    std::uint64_t bit_;
    std::uint64_t high_;
    std::uint64_t setup_;
    std::uint64_t now_ = 10;
    std::uint64_t lastTime_ = 0;
    std::uint64_t lastStop_ = 0;
    int scl_ = 1;
    int sda_ = 1;
    std::string text_;
};

}  // namespace

bool VcdText(const BusTap &tap, const VcdTiming &timing, const WireFault &fault, std::string &text,
             std::string &error) {
    const std::vector<sim::BusStep> &steps = tap.Steps();
    const std::size_t pauses = static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [](const sim::BusStep &step) { return step.pause; }));
    const std::size_t transfers = steps.size() - pauses;
    const bool onPause = fault.kind == WireFaultKind::kShortPause;
    if (fault.kind != WireFaultKind::kNone && fault.index >= (onPause ? pauses : transfers)) {
        error = "no " + std::string(onPause ? "pause " : "transfer ") +
                std::to_string(fault.index) + " for the fault: the session made " +
                std::to_string(onPause ? pauses : transfers);
        return false;
    }

    Wire wire(timing.busHz);
    auto samples = [](double seconds) {
        return static_cast<std::uint64_t>(std::ceil(seconds * kVcdSampleRate));
    };
    auto put = [&wire](std::uint16_t reg, std::uint16_t value, bool nack) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg & 0xFF),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
        wire.Transfer(static_cast<std::uint8_t>(sim::chip::kDeviceAddress), bytes, 4, nack);
    };
    std::uint32_t frameLength = 0;
    std::uint16_t lineLength = 0;
    bool framing = false;
    std::uint64_t exposureStart = 0;
    std::size_t transfer = 0;
    std::size_t pause = 0;
    // Each exposure the host began stands before the step at its position.
    const std::vector<std::size_t> &exposures = tap.Exposures();
    std::size_t exposure = 0;
    for (std::size_t i = 0; i <= steps.size(); ++i) {
        for (; exposure < exposures.size() && exposures[exposure] == i; ++exposure) {
            // Exposures follow each other a frame apart; the first begins a
            // frame after the start-up.
            const std::uint64_t frame = samples(static_cast<double>(frameLength) / timing.lineRate);
            exposureStart = framing ? exposureStart + frame : wire.lastStop() + frame;
            framing = true;
            wire.WaitUntil(exposureStart);
        }
        if (i == steps.size()) {
            break;
        }
        const sim::BusStep &step = steps[i];
        if (step.pause) {
            const std::uint64_t ns =
                onPause && pause == fault.index ? step.pauseNs / 2 : step.pauseNs;
            wire.WaitUntil(wire.now() + samples(static_cast<double>(ns) / 1e9));
            ++pause;
            continue;
        }
        const bool faulty = transfer == fault.index;
        if (faulty && fault.kind == WireFaultKind::kOutside) {
            put(sim::chip::kLineLengthPck, lineLength, false);
        }
        if (step.reg == sim::chip::kFrameLengthLines) {
            frameLength = step.value;
        } else if (step.reg == sim::chip::kLineLengthPck) {
            lineLength = step.value;
        }
        if (!(faulty && fault.kind == WireFaultKind::kDrop)) {
            const bool invert = faulty && fault.kind == WireFaultKind::kValue;
            put(step.reg, invert ? static_cast<std::uint16_t>(~step.value) : step.value,
                faulty && fault.kind == WireFaultKind::kNack);
        }
        ++transfer;
    }
    text = wire.Finish();
    return true;
}

}  // namespace ar0330::simcli

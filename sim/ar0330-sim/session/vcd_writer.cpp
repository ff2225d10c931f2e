// SPDX-License-Identifier: MIT
#include "vcd_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ar0330_chip.h"

namespace ar0330::simcli {
namespace {

// Lays out a recorded session as a Value Change Dump of SCL and SDA. BusTap collects writes,
// pauses and exposure marks in order while the session runs; VcdText later walks them, keeps the
// dump time in a Wire and has it draw each transfer bit by bit. A fault from ParseWireFault
// changes one transfer or one pause on the way. Wire writes only real level changes, with time
// never going backwards.
struct FaultName {
    const char *name;
    WireFaultKind kind;
};
constexpr FaultName kFaults[] = {
    {"nack", WireFaultKind::kNack},       {"short-pause", WireFaultKind::kShortPause},
    {"value", WireFaultKind::kValue},     {"drop", WireFaultKind::kDrop},
    {"outside", WireFaultKind::kOutside},
};

// SCL and SDA laid out in dump time, each change written as it is made.
class Wire {
  public:
    // All times are in dump units of 100 ns, by whole-number division. At 400 kHz a bit is 25
    // units, SCL is high for 12 and SDA changes 6 after SCL falls. busHz must not be 0.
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
    // Moves time forward only; a moment already past leaves it alone.
    void WaitUntil(std::uint64_t t) { now_ = t > now_ ? t : now_; }

    // One transfer to the 7-bit address, each byte acknowledged unless the
    // last is to be refused.
    void Transfer(std::uint8_t address, const std::uint8_t *bytes, std::size_t count,
                  bool nackLast) {
        Set(now_, -1, 0);  // start: SDA falls while SCL is high
        now_ += high_;
        Set(now_, 0, -1);
        // The shift leaves bit 0 clear, which marks a write on I2C: address 0x10 goes out as 0x20.
        Byte(static_cast<std::uint8_t>(address << 1), false);
        for (std::size_t i = 0; i < count; ++i) {
            Byte(bytes[i], nackLast && i + 1 == count);
        }
        // Stop: SDA low while SCL is low, SCL rises, then SDA.
        Set(now_ + setup_, -1, 0);
        Set(now_ + bit_ - high_, 1, -1);
        now_ += bit_;
        // SDA rising while SCL is high is the stop condition, so SCL must already have risen
        // above.
        Set(now_, -1, 1);
        lastStop_ = now_;
        now_ += 2 * bit_;  // the bus stays idle a little between transfers
    }
    std::uint64_t lastStop() const { return lastStop_; }
    // Ends the dump a while after the last change, so that a decoder sees
    // the last stop whole.
    std::string Finish() {
        text_ += "#" + std::to_string(now_ + 10 * bit_) + "\n";
        // Moves the text out, so this must be the last call on the Wire.
        return std::move(text_);
    }

  private:
    void Byte(std::uint8_t value, bool nack) {
        // I2C sends the most significant bit first.
        for (int i = 7; i >= 0; --i) {
            Bit((value >> i) & 1);
        }
        Bit(nack ? 1 : 0);  // the sensor's acknowledge
    }
    // Starts and ends with SCL low. With the 400 kHz figures SDA settles at 6, SCL rises at 13 and
    // falls at 25, so SDA never moves while SCL is high, which would read as a start or stop.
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
        // A repeated level writes nothing, not even a time stamp.
        if (!sclChanges && !sdaChanges) {
            return;
        }
        char line[48];
        // Changes at the same time share one stamp. Callers must pass times in rising order, as a
        // dump cannot step back.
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
    // Starts past 0 so that both lines are seen idle, at the levels the "#0" block gives them,
    // before the first start condition.
    std::uint64_t now_ = 10;
    std::uint64_t lastTime_ = 0;
    std::uint64_t lastStop_ = 0;
    int scl_ = 1;
    int sda_ = 1;
    std::string text_;
};

}  // namespace

bool ParseWireFault(const std::string &text, WireFault &fault) {
    const std::size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    fault.index = 0;
    if (at != std::string::npos) {
        const std::string index = text.substr(at + 1);
        char *end = nullptr;
        const unsigned long parsed = std::strtoul(index.c_str(), &end, 10);
        // strtoul by itself would skip blanks and accept a sign, so the first character must be a
        // digit. A number too large for it comes back as its maximum and fails the upper limit.
        if (index.empty() || index[0] < '0' || index[0] > '9' || *end != '\0' || parsed > 1000000) {
            return false;
        }
        fault.index = parsed;
    }
    for (const FaultName &known : kFaults) {
        if (name == known.name) {
            fault.kind = known.kind;
            return true;
        }
    }
    return false;
}

// Keeps pauses and the four-byte writes that were applied; other operations leave no event and do
// not count towards a fault's index. Bytes 0C 30 34 02 become register 0x300C, value 0x0234.
void BusTap::Observe(const sim::Operation &op) {
    if (op.op == sim::Op::kPause) {
        events_.push_back({Event::kPause, 0, 0,
                           static_cast<std::uint64_t>(op.seconds) * 1000000000u +
                               static_cast<std::uint64_t>(op.nanoseconds)});
    } else if (op.op == sim::Op::kWrite && op.applied && op.bytes.size() == 4) {
        // The platform's frames carry address and value low byte first.
        events_.push_back({Event::kWrite,
                           static_cast<std::uint16_t>(op.bytes[0] | op.bytes[1] << 8),
                           static_cast<std::uint16_t>(op.bytes[2] | op.bytes[3] << 8), 0});
    }
}

void BusTap::Exposure() {
    events_.push_back({Event::kExposure, 0, 0, 0});
}

bool VcdText(const BusTap &tap, const VcdTiming &timing, const WireFault &fault, std::string &text,
             std::string &error) {
    std::size_t transfers = 0;
    std::size_t pauses = 0;
    // Counted ahead of the layout so that a fault that cannot be placed is refused with `text`
    // untouched. Indexes start at 0: with 3 pauses, index 3 is refused.
    for (const BusTap::Event &event : tap.Events()) {
        transfers += event.kind == BusTap::Event::kWrite ? 1 : 0;
        pauses += event.kind == BusTap::Event::kPause ? 1 : 0;
    }
    const bool onPause = fault.kind == WireFaultKind::kShortPause;
    if (fault.kind != WireFaultKind::kNone && fault.index >= (onPause ? pauses : transfers)) {
        error = "no " + std::string(onPause ? "pause " : "transfer ") +
                std::to_string(fault.index) + " for the fault: the session made " +
                std::to_string(onPause ? pauses : transfers);
        return false;
    }

    Wire wire(timing.busHz);
    auto samples = [](double seconds) {
        // Rounded up so that a pause is not drawn shorter than it was: 250 ns takes 3 units.
        return static_cast<std::uint64_t>(std::ceil(seconds * kVcdSampleRate));
    };
    // The wire carries register and value high byte first, the reverse of the order Observe reads.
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
    for (const BusTap::Event &event : tap.Events()) {
        switch (event.kind) {
            case BusTap::Event::kPause: {
                const std::uint64_t ns =
                    onPause && pause == fault.index ? event.pauseNs / 2 : event.pauseNs;
                wire.WaitUntil(wire.now() + samples(static_cast<double>(ns) / 1e9));
                ++pause;
                break;
            }
            case BusTap::Event::kExposure: {
                // Exposures follow each other a frame apart; the first begins a
                // frame after the start-up.
                const std::uint64_t frame =
                    samples(static_cast<double>(frameLength) / timing.lineRate);
                // Each start is reckoned from the previous start and not from the current time, so
                // writes that overrun a frame do not shift the later schedule.
                exposureStart = framing ? exposureStart + frame : wire.lastStop() + frame;
                framing = true;
                wire.WaitUntil(exposureStart);
                break;
            }
            case BusTap::Event::kWrite: {
                // Also true for transfer 0 when no fault was asked for, as index is then 0; the
                // tests of fault.kind below decide whether anything happens.
                const bool faulty = transfer == fault.index;
                if (faulty && fault.kind == WireFaultKind::kOutside) {
                    // Repeats the last line length the session wrote, or 0 if it has written none.
                    put(sim::chip::kLineLengthPck, lineLength, false);
                }
                // Remembered even if this write is then dropped, so the exposure spacing follows
                // the session and not the altered dump.
                if (event.reg == sim::chip::kFrameLengthLines) {
                    frameLength = event.value;
                } else if (event.reg == sim::chip::kLineLengthPck) {
                    lineLength = event.value;
                }
                if (!(faulty && fault.kind == WireFaultKind::kDrop)) {
                    const bool invert = faulty && fault.kind == WireFaultKind::kValue;
                    // The value fault turns 0x0234 into 0xFDCB; the cast drops the upper bits that
                    // ~ sets after promotion to int.
                    put(event.reg, invert ? static_cast<std::uint16_t>(~event.value) : event.value,
                        faulty && fault.kind == WireFaultKind::kNack);
                }
                // A dropped transfer still counts and the extra line-length write does not, so
                // indexes match the session's own order.
                ++transfer;
                break;
            }
        }
    }
    text = wire.Finish();
    return true;
}

}  // namespace ar0330::simcli

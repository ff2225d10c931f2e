// SPDX-License-Identifier: MIT
// The sensor's bus as a logic analyser sees it: the register writes and
// pauses of a simulated session, laid out in time on SCL and SDA and written
// as a Value Change Dump. The sensor acknowledges its address and every byte;
// a fault can be asked for (--vcd-fault), to show what a check of the capture
// finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_bus.h"

namespace ar0330::simcli {

// Dump time unit: 100 ns, so a decoder reads the dump at 10 MHz.
inline constexpr std::uint64_t kVcdSampleRate = 10000000;

// What a camera session put on the sensor's bus, in order: the bus's steps
// (the pauses, and the writes that reached the sensor) and where the host
// began each exposure.
struct BusTap {
    struct Event {
        bool exposure = false;  // the host is about to write what falls due before it
        sim::BusStep step;      // else the step
    };
    std::vector<Event> events;

    // Takes the step of an operation of the bus log as it happens.
    void Observe(const sim::Operation &op) {
        if (op.hasStep && (op.step.pause || op.step.applied)) {
            events.push_back({false, op.step});
        }
    }
    void Exposure() { events.push_back({true, {}}); }
};

enum class WireFaultKind { kNone, kNack, kShortPause, kValue, kDrop, kOutside };

// kNack: the sensor does not acknowledge the last byte of transfer `index`;
// kShortPause: pause `index` lasts half as long; kValue: the value of
// transfer `index` goes out with every bit inverted; kDrop: transfer `index`
// is left out; kOutside: a write to a register outside the sync table (the
// line length) goes out before transfer `index`. Transfers and pauses count
// from 0 in the order the session made them.
struct WireFault {
    WireFaultKind kind = WireFaultKind::kNone;
    std::size_t index = 0;
};

// Parses "KIND[@INDEX]": nack, short-pause, value, drop, outside; INDEX, a
// whole number from 0 to kLargestIndex, defaults to 0.
bool ParseWireFault(const std::string &text, WireFault &fault);

// The dump of the tapped session, SCL clocked at busHz, the sensor's lines
// `lineRate` a second; false with a one-line reason for a fault whose
// transfer or pause the session never made.
bool VcdText(const BusTap &tap, std::uint32_t busHz, double lineRate, const WireFault &fault,
             std::string &text, std::string &error);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "wire_fault.h"

#include "decimal.h"
#include "input_limits.h"

namespace ar0330::simcli {
namespace {

// Turns a fault given as text, such as "drop@3", into a WireFault. ParseWireFault cuts the text at
// the first '@', reads the index behind it and looks the name up in kFaults, which has no entry
// for kNone.
struct FaultName {
    const char *name;
    WireFaultKind kind;
};
constexpr FaultName kFaults[] = {
    {"nack", WireFaultKind::kNack},       {"short-pause", WireFaultKind::kShortPause},
    {"value", WireFaultKind::kValue},     {"drop", WireFaultKind::kDrop},
    {"outside", WireFaultKind::kOutside},
};

}  // namespace

bool ParseWireFault(const std::string &text, WireFault &fault) {
    const std::size_t at = text.find('@');
    const std::string name = text.substr(0, at);
    fault.index = 0;
    // Plain "drop" keeps index 0, so the fault hits the first transfer.
    if (at != std::string::npos) {
        long index = 0;
        if (!sim::ReadWhole(std::string_view(text).substr(at + 1), 0L, kLargestIndex, index)) {
            return false;
        }
        fault.index = static_cast<std::size_t>(index);
    }
    for (const FaultName &known : kFaults) {
        if (name == known.name) {
            fault.kind = known.kind;
            return true;
        }
    }
    return false;
}

}  // namespace ar0330::simcli

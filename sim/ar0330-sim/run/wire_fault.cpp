// SPDX-License-Identifier: MIT
#include "wire_fault.h"

#include <cstdlib>

namespace ar0330::simcli {
namespace {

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
    if (at != std::string::npos) {
        const std::string index = text.substr(at + 1);
        char *end = nullptr;
        const unsigned long parsed = std::strtoul(index.c_str(), &end, 10);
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

}  // namespace ar0330::simcli

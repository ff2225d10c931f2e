// SPDX-License-Identifier: MIT
#include "chip_facts.h"

#include <cstdio>
#include <cstring>

#include "ar0330_chip.h"

namespace ar0330::simcli {

// Fills the @...@ placeholders of a help text with hexadecimal numbers from the chip model, one
// token after another; a text without them comes back unchanged.
std::string WithChipFacts(std::string text) {
    struct Fact {
        const char *token;
        const char *format;
        unsigned value;
    };
    const Fact facts[] = {
        {"@VERSION_REG@", "0x%04X", sim::chip::kChipVersion},
        {"@VERSION@", "0x%04X", sim::chip::kChipVersionValue},
        {"@WRITE@", "0x%02X", sim::chip::kWriteAddress},
        {"@DEVICE@", "0x%02X", sim::chip::kDeviceAddress},
        {"@RESET@", "0x%04X", sim::chip::kResetRegister},
        {"@RESET_HIGH@", "0x%02x", sim::chip::kResetRegister >> 8u},
        {"@RESET_LOW@", "0x%02x", sim::chip::kResetRegister & 0xFFu},
    };
    for (const Fact &fact : facts) {
        // Holds "0x", up to five digits and the null; snprintf cuts off a longer value.
        char value[8];
        std::snprintf(value, sizeof value, fact.format, fact.value);
        // The search resumes at the value just put in, which holds no '@', so the loop moves on
        // and ends.
        for (std::size_t at = text.find(fact.token); at != std::string::npos;
             at = text.find(fact.token, at)) {
            text.replace(at, std::strlen(fact.token), value);
        }
    }
    return text;
}

}  // namespace ar0330::simcli

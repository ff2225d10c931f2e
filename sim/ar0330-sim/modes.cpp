// SPDX-License-Identifier: MIT
#include "modes.h"

#include "ar0330/types.h"

namespace ar0330::simcli {

// Turns mode numbers into the names shown to the user and tells the two WDR modes from the rest.
// An unknown image mode becomes "?", while an unknown WDR mode becomes "linear", in step with
// IsWdr, which is false for it.
const char *ImageModeName(unsigned mode) {
    switch (mode) {
        case IMAGE_MODE_2M_1080P:
            return "2M 1080p";
        case IMAGE_MODE_3M_1536P:
            return "3M 1536p";
        case IMAGE_MODE_3M_1296P:
            return "3M 1296p";
    }
    return "?";
}

const char *WdrModeName(std::uint32_t mode) {
    switch (mode) {
        case WDR_MODE_2TO1_HALF_RATE_FRAME:
            return "2to1 half-rate WDR";
        case WDR_MODE_2TO1_FULL_RATE_FRAME:
            return "2to1 full-rate WDR";
    }
    return "linear";
}

bool IsWdr(std::uint32_t mode) {
    return mode == WDR_MODE_2TO1_HALF_RATE_FRAME || mode == WDR_MODE_2TO1_FULL_RATE_FRAME;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The AR0330's analog gain steps and the codes of register 0x3060.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ar0330/types.h"

namespace ar0330 {

// Linear gain in the host's unit (AR0330_AE_GAIN_UNIT is 1x), and the sensor
// code that selects it.
struct AgainStep {
    std::uint32_t gain;
    std::uint8_t code;
};

// Bits 5 and 4 of a code count doublings of the gain; bits 3 to 0 split a
// doubling into finer steps: all sixteen in the first, every second in the
// second, every fourth in the third, none in the fourth.
inline constexpr AgainStep kAgainTable[] = {
    {1024, 0x00}, {1054, 0x01}, {1096, 0x02}, {1126, 0x03}, {1167, 0x04}, {1218, 0x05},
    {1259, 0x06}, {1311, 0x07}, {1362, 0x08}, {1423, 0x09}, {1484, 0x0A}, {1556, 0x0B},
    {1638, 0x0C}, {1720, 0x0D}, {1822, 0x0E}, {1925, 0x0F}, {2048, 0x10}, {2181, 0x12},
    {2345, 0x14}, {2519, 0x16}, {2734, 0x18}, {2979, 0x1A}, {3276, 0x1C}, {3645, 0x1E},
    {4096, 0x20}, {4679, 0x24}, {5458, 0x28}, {6553, 0x2C}, {8192, 0x30},
};

inline constexpr std::size_t kAgainSteps = sizeof kAgainTable / sizeof kAgainTable[0];
inline constexpr std::uint32_t kAgainMin = kAgainTable[0].gain;
inline constexpr std::uint32_t kAgainMax = kAgainTable[kAgainSteps - 1].gain;

// The code written for a step index; an index beyond the table selects 1x.
constexpr std::uint8_t AgainCode(std::uint32_t index) {
    return index < kAgainSteps ? kAgainTable[index].code : 0;
}

// The index of the largest step not above the requested gain, counted
// without branches over the ascending steps; every request below the second
// step gives step 0.
constexpr std::uint32_t AgainStepBelow(std::uint32_t gain) {
    std::uint32_t index = 0;
    for (std::size_t i = 1; i < kAgainSteps; ++i) {
        index += kAgainTable[i].gain <= gain ? 1 : 0;
    }
    return index;
}

namespace again_check {

// The same codes as a formula over the index.
constexpr std::uint32_t CodeFormula(std::uint32_t index) {
    if (index <= 15) {
        return index;
    }
    if (index <= 23) {
        return 2 * index - 16;
    }
    if (index <= 27) {
        return 4 * index - 64;
    }
    if (index == 28) {
        return 48;
    }
    return 0;
}

constexpr bool FormulaMatchesTable() {
    for (std::uint32_t i = 0; i < kAgainSteps + 4; ++i) {
        if (CodeFormula(i) != AgainCode(i)) {
            return false;
        }
    }
    return true;
}

constexpr bool StrictlyAscending() {
    for (std::size_t i = 1; i < kAgainSteps; ++i) {
        if (!(kAgainTable[i - 1].gain < kAgainTable[i].gain)) {
            return false;
        }
    }
    return true;
}

// Codes with no fine bits stand at whole doublings: 1x, 2x, 4x, 8x.
constexpr bool DoublingsAtCoarseCodes() {
    for (const AgainStep &step : kAgainTable) {
        if ((step.code & 0x0F) == 0 && step.gain != (kAgainMin << (step.code >> 4))) {
            return false;
        }
    }
    return true;
}

constexpr bool RoundsDownToSteps() {
    for (std::uint32_t i = 0; i < kAgainSteps; ++i) {
        const std::uint32_t gain = kAgainTable[i].gain;
        if (AgainStepBelow(gain) != i) {
            return false;
        }
        if (i > 0 && AgainStepBelow(gain - 1) != i - 1) {
            return false;
        }
    }
    return AgainStepBelow(0) == 0 && AgainStepBelow(0xFFFFFFFFu) == kAgainSteps - 1;
}

}  // namespace again_check

static_assert(kAgainSteps == 29, "the sensor has 29 analog gain steps");
static_assert(kAgainMin == AR0330_AE_GAIN_UNIT && kAgainMax == 8 * AR0330_AE_GAIN_UNIT,
              "the steps run from the host's 1x to 8x");
static_assert(again_check::StrictlyAscending(), "gain steps must ascend strictly");
static_assert(again_check::FormulaMatchesTable(), "gain codes disagree with the code formula");
static_assert(again_check::DoublingsAtCoarseCodes(), "coarse codes must stand at doublings");
static_assert(again_check::RoundsDownToSteps(), "a request must round down to its step");

}  // namespace ar0330

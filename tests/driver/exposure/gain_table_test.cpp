// SPDX-License-Identifier: MIT
// The analog gain table the AE works with: every step's gain and sensor code,
// as the host meets them through cmos_calc_again and cmos_update_gains, and
// as the simulated chip takes each code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "ar0330_chip.h"
#include "exposure/ae.h"
#include "exposure_support.h"
#include "sensor/again_table.h"

namespace ar0330::test {
namespace {

struct GainStep {
    std::uint32_t gain;  // 1024 = 1x
    std::uint32_t code;  // register 0x3060
};

// clang-format off
constexpr GainStep kGainTable[29] = {
    {1024, 0x00}, {1054, 0x01}, {1096, 0x02}, {1126, 0x03}, {1167, 0x04}, {1218, 0x05},
    {1259, 0x06}, {1311, 0x07}, {1362, 0x08}, {1423, 0x09}, {1484, 0x0A}, {1556, 0x0B},
    {1638, 0x0C}, {1720, 0x0D}, {1822, 0x0E}, {1925, 0x0F}, {2048, 0x10}, {2181, 0x12},
    {2345, 0x14}, {2519, 0x16}, {2734, 0x18}, {2979, 0x1A}, {3276, 0x1C}, {3645, 0x1E},
    {4096, 0x20}, {4679, 0x24}, {5458, 0x28}, {6553, 0x2C}, {8192, 0x30},
};
// clang-format on

class GainTableTest : public DriverTest {};

// A request of exactly a step's gain lands on that step, one below it on the
// step before: together they hold every gain of the table.
TEST_F(GainTableTest, EveryStepHasItsGainAndCode) {
    for (std::uint32_t index = 0; index < 29; ++index) {
        SCOPED_TRACE(testing::Message() << "step " << index);
        const GainStep &step = kGainTable[index];
        std::uint32_t gain = step.gain;
        std::uint32_t found = 0xDEAD;
        cmos_calc_again(&gain, &found);
        EXPECT_EQ(gain, step.gain);
        EXPECT_EQ(found, index);
        cmos_update_gains(found, 128);
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[1].u32Value, step.code);
        if (index > 0) {
            gain = step.gain - 1;
            cmos_calc_again(&gain, &found);
            EXPECT_EQ(gain, kGainTable[index - 1].gain);
            EXPECT_EQ(found, index - 1);
        }
    }
}

// The steps are the sensor's gains to two decimals in the host's unit, up to
// 0.37 % from the gain the chip applies for the code. 0.5 % allows that
// rounding and is well under half the 3.2 % between the two closest codes,
// so a step paired with a neighbouring code fails.
constexpr double kStepTolerance = 0.005;

TEST(GainTableChipTest, EveryStepIsWithinHalfAPercentOfTheChipsGainForItsCode) {
    double closestCodes = 1.0;
    for (std::uint32_t code = 1; code <= 0x3F; ++code) {
        const double ratio =
            sim::chip::AnalogGainOfCode(code) / sim::chip::AnalogGainOfCode(code - 1);
        if (ratio > 1.0) {
            closestCodes = std::fmin(closestCodes, ratio - 1.0);
        }
    }
    EXPECT_LT(2 * kStepTolerance, closestCodes);

    for (const AgainStep &step : kAgainTable) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << unsigned{step.code});
        ASSERT_TRUE(sim::chip::IsAnalogGainCode(step.code));
        const double driver = static_cast<double>(step.gain) / AR0330_AE_GAIN_UNIT;
        const double chip = sim::chip::AnalogGainOfCode(step.code);
        EXPECT_LE(std::fabs(driver / chip - 1.0), kStepTolerance)
            << "driver " << driver << "x, chip " << chip << "x";
    }
}

}  // namespace
}  // namespace ar0330::test

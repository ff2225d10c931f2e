// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"

namespace ar0330::test {
namespace {

// Checks both sides of sensor_global_init: which global variables it puts back to their load
// values and which it must leave as they are. Each test first moves the variables away from those
// values, makes the one call, and then reads them back, so a variable the reset skips or wrongly
// touches shows up.
class ResetTest : public DriverTest {};

TEST_F(ResetTest, ReturnsTheModesFrameLengthsStartedFlagAndTablesToLoadValues) {
    gu8SensorImageMode = IMAGE_MODE_2M_1080P;
    genSensorMode = WDR_MODE_2TO1_FULL_RATE_FRAME;
    bSensorInit = 1;
    bSnsRegsInfoInit = 1;
    gu32FrameLines = 4000;
    gu32BaseFrameLines = 3000;
    // The two tables get different nonzero patterns, so neither can pass unless it was cleared.
    std::memset(&g_stSnsRegsInfo, 0x5A, sizeof g_stSnsRegsInfo);
    std::memset(&g_stPreSnsRegsInfo, 0xA5, sizeof g_stPreSnsRegsInfo);

    EXPECT_EQ(Printed([] { sensor_global_init(); }), "");

    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1536P);
    EXPECT_EQ(genSensorMode, static_cast<std::uint32_t>(WDR_MODE_NONE));
    EXPECT_EQ(bSensorInit, 0u);
    EXPECT_EQ(bSnsRegsInfoInit, 0u);
    EXPECT_EQ(gu32FrameLines, 1710u);
    EXPECT_EQ(gu32BaseFrameLines, 1710u);
    const SnsRegsInfo zero{};
    EXPECT_EQ(std::memcmp(&g_stSnsRegsInfo, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&g_stPreSnsRegsInfo, &zero, sizeof zero), 0);
}

TEST_F(ResetTest, LeavesTheWdrAlternationTheBusAndThePathAlone) {
    ASSERT_EQ(sensor_set_inifile_path("/mnt/cfg/"), 0);
    bWdrFirstIntTime = 0;
    g_i2c_fd = 7;  // stands for an open bus; reset must not close it

    sensor_global_init();

    EXPECT_EQ(bWdrFirstIntTime, 0u);
    EXPECT_EQ(g_i2c_fd, 7);
    EXPECT_STREQ(gacIniFilePath, "/mnt/cfg/ar0330_cfg.ini");
    // 7 was never opened here, so the closed value goes back before the test ends and nothing
    // later takes it for a real descriptor.
    g_i2c_fd = -1;
}

}  // namespace
}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// Runs alone in its process: the driver as the loader leaves it.
#include <gtest/gtest.h>

#include <cstring>

#include "ar0330/ar0330.h"
#include "bus/bus.h"
#include "state/state.h"

namespace {

// Checks the values the driver's global variables have before any driver function has run. It uses
// a plain TEST with no fixture, and it only reads, since a call that resets or sets state would
// hide a wrong initial value. AllZero looks at the raw bytes of a register table, padding
// included.
bool AllZero(const SnsRegsInfo &info) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(&info);
    for (std::size_t i = 0; i < sizeof info; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(LoadTimeStateTest, EveryVariableHoldsItsLoadTimeValueBeforeAnyCall) {
    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1536P);
    EXPECT_EQ(genSensorMode, static_cast<std::uint32_t>(WDR_MODE_NONE));
    EXPECT_EQ(bSensorInit, 0u);
    EXPECT_TRUE(AllZero(g_stSnsRegsInfo));
    EXPECT_TRUE(AllZero(g_stPreSnsRegsInfo));
    EXPECT_EQ(sensor_i2c_addr, 0x20);
    EXPECT_EQ(sensor_addr_byte, 2u);
    EXPECT_EQ(sensor_data_byte, 2u);
    EXPECT_EQ(gu32FrameLines, 1710u);
    EXPECT_EQ(gu32BaseFrameLines, 1710u);
    EXPECT_EQ(bSnsRegsInfoInit, 0u);
    EXPECT_EQ(bWdrFirstIntTime, 1u);
    EXPECT_EQ(g_i2c_fd, -1);
    EXPECT_STREQ(gacIniFilePath, "configs/ar0330_cfg.ini");
    const std::size_t used = std::strlen(gacIniFilePath);
    // Starts at the terminator itself, so the path and the zeros together account for the whole
    // array.
    for (std::size_t i = used; i < sizeof gacIniFilePath; ++i) {
        ASSERT_EQ(gacIniFilePath[i], '\0') << i;
    }
}

}  // namespace

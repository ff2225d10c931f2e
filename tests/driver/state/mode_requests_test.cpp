// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "driver_fixture.h"

namespace ar0330::test {
namespace {

// Checks which image and WDR modes the driver accepts, by calling cmos_set_image_mode and
// cmos_set_wdr_mode and then reading the global variables they change. Image mode tests go through
// Request, which keeps the printed text for comparison with the refusal line built by NotSupport.
// Many tests first set bSnsRegsInfoInit to 1, because a request must clear that flag even when it
// is refused. Whether a repeated image mode is accepted depends on bSensorInit, so tests set that
// flag directly.
std::string NotSupport(int width, int height, float fps) {
    char line[128];
    std::snprintf(line, sizeof line, "Not support! Width:%d, Height:%d, Fps:%f\n", width, height,
                  static_cast<double>(fps));
    return line;
}

class ImageModeTest : public DriverTest {
  protected:
    // Asks for a mode and returns the result; the printed text lands in printed_.
    std::int32_t Request(std::uint16_t width, std::uint16_t height, float fps) {
        ImageModeRequest request{width, height, fps};
        std::int32_t result = 0;
        printed_ = Printed([&] { result = cmos_set_image_mode(&request); });
        return result;
    }
    std::string printed_;
};

struct SizeCase {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t mode;  // 0: refused
};
std::ostream &operator<<(std::ostream &out, const SizeCase &c) {
    return out << c.width << "x" << c.height;
}

class ImageModeSizeTest : public ImageModeTest, public testing::WithParamInterface<SizeCase> {};

// The first mode whose window holds the request wins, bounds inclusive.
TEST_P(ImageModeSizeTest, ClassifiesBeforeAndAfterTheSensorStarted) {
    const SizeCase c = GetParam();
    // The size must be classified the same way whether or not the sensor has started, so each case
    // runs in both states.
    for (std::uint32_t started : {0u, 1u}) {
        SCOPED_TRACE(started ? "started" : "not started");
        bSensorInit = started;
        // A running mode that differs from the request, so a started sensor accepts it.
        gu8SensorImageMode = 0;
        bSnsRegsInfoInit = 1;
        // 30 is the highest rate accepted, so the size alone decides the result here.
        const std::int32_t result = Request(c.width, c.height, 30.0f);
        EXPECT_EQ(bSnsRegsInfoInit, 0u);
        if (c.mode == 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(printed_, NotSupport(c.width, c.height, 30.0f));
            // A refusal must leave the stored mode alone, so the 0 set above is still there.
            EXPECT_EQ(gu8SensorImageMode, 0);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(printed_, "");
            EXPECT_EQ(gu8SensorImageMode, c.mode);
        }
    }
}

// Each mode at its corner, one column over and one line over it: mode 1 is
// 1920 x 1080, mode 2 2048 x 1536, mode 3 2304 x 1296.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, ImageModeSizeTest,
                         testing::Values(SizeCase{1920, 1080, 1}, SizeCase{1921, 1080, 2},
                                         SizeCase{1920, 1081, 2},
                                         SizeCase{2048, 1536, 2}, SizeCase{2049, 1536, 0},
                                         SizeCase{2048, 1537, 0}, SizeCase{2049, 1296, 3},
                                         SizeCase{2304, 1296, 3}, SizeCase{2305, 1296, 0},
                                         SizeCase{2304, 1297, 0},
                                         // Inside, between and beyond the modes.
                                         SizeCase{1280, 720, 1}, SizeCase{0, 0, 1},
                                         SizeCase{2000, 1000, 2}, SizeCase{1920, 1200, 2},
                                         SizeCase{2100, 1000, 3}, SizeCase{1920, 1537, 0},
                                         SizeCase{2305, 1000, 0}, SizeCase{65535, 65535, 0}));
// clang-format on

TEST_F(ImageModeTest, AcceptsAnyFrameRateUpToThirty) {
    // Only the upper bound exists: zero, negative rates and minus infinity all pass because they
    // are not above 30.
    for (float fps : {30.0f, 29.97f, 1.0f, 0.0f, -5.0f, -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(fps);
        // The same mode is requested on each pass and still answers 0, because the sensor has not
        // started.
        EXPECT_EQ(Request(1920, 1080, fps), 0);
        EXPECT_EQ(printed_, "");
    }
}

TEST_F(ImageModeTest, RefusesFrameRatesAboveThirtyOrNotANumber) {
    // nextafter gives the smallest float above 30, so the limit has no tolerance. NaN makes every
    // ordered comparison false, so a driver check written as fps > 30 would let it through; the
    // check has to accept only what is known to be at most 30.
    const float refused[] = {30.01f, std::nextafter(30.0f, 100.0f), 60.0f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float fps : refused) {
        SCOPED_TRACE(fps);
        // Differs from the mode that 1920 x 1080 selects, so a refused request that still stored
        // its mode would show.
        gu8SensorImageMode = IMAGE_MODE_3M_1296P;
        bSnsRegsInfoInit = 1;
        EXPECT_EQ(Request(1920, 1080, fps), -1);
        EXPECT_EQ(printed_, NotSupport(1920, 1080, fps));
        EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1296P);
        EXPECT_EQ(bSnsRegsInfoInit, 0u);
    }
}

TEST_F(ImageModeTest, NullRequestIsRefusedAndStillClearsTheTableFlag) {
    bSnsRegsInfoInit = 1;
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_set_image_mode(nullptr); }),
              "null pointer when set image mode\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(bSnsRegsInfoInit, 0u);
    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1536P);
}

TEST_F(ImageModeTest, RequestingTheRunningModeAnswersMinusOneOnlyOnceStarted) {
    EXPECT_EQ(Request(2048, 1536, 25.0f), 0);  // mode 2 again, sensor not started
    bSensorInit = 1;
    EXPECT_EQ(Request(2048, 1536, 25.0f), -1);
    // The running mode is turned down silently; an empty text with -1 tells this case from an
    // unsupported size or rate.
    EXPECT_EQ(printed_, "");
    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_3M_1536P);
    EXPECT_EQ(Request(1920, 1080, 30.0f), 0);
    EXPECT_EQ(gu8SensorImageMode, IMAGE_MODE_2M_1080P);
    // 1280 x 720 falls into mode 1, which the previous request made current. The comparison is
    // between modes, not between sizes, so a different size in the same mode is also a repeat.
    EXPECT_EQ(Request(1280, 720, 30.0f), -1);

    // Stopping the bus does not make the sensor count as stopped; reset does.
    Printed([] { sensor_exit(); });
    EXPECT_EQ(Request(1920, 1080, 30.0f), -1);
    sensor_global_init();
    // The reset puts the mode back to 2048 x 1536, so this request repeats the current mode; it is
    // accepted only because the started flag is clear again.
    EXPECT_EQ(Request(2048, 1536, 30.0f), 0);
}

class WdrModeTest : public DriverTest {};

TEST_F(WdrModeTest, StoresSupportedModesAndNamesThem) {
    const struct {
        std::uint32_t mode;
        const char *message;
    } cases[] = {
        {WDR_MODE_2TO1_HALF_RATE_FRAME, "2to1 half-rate frame WDR mode\n"},
        {WDR_MODE_2TO1_FULL_RATE_FRAME, "2to1 full-rate frame WDR mode\n"},
        {WDR_MODE_NONE, "linear mode\n"},
    };
    // The linear mode comes last, after a WDR mode has been stored, so its own store is visible
    // too.
    for (const auto &c : cases) {
        bSnsRegsInfoInit = 1;
        EXPECT_EQ(Printed([&] { cmos_set_wdr_mode(c.mode); }), c.message);
        EXPECT_EQ(genSensorMode, c.mode);
        EXPECT_EQ(bSnsRegsInfoInit, 0u);
    }
}

TEST_F(WdrModeTest, RefusesOtherNumbersButStillClearsTheTableFlag) {
    // Starting from a WDR mode shows that a refused number keeps the earlier mode instead of
    // falling back to linear.
    cmos_set_wdr_mode(WDR_MODE_2TO1_HALF_RATE_FRAME);
    for (std::uint32_t mode : {1u, 2u, 5u, 0xFFFFFFFFu}) {
        bSnsRegsInfoInit = 1;
        EXPECT_EQ(Printed([&] { cmos_set_wdr_mode(mode); }), "NOT support this mode!\n");
        EXPECT_EQ(genSensorMode, static_cast<std::uint32_t>(WDR_MODE_2TO1_HALF_RATE_FRAME));
        EXPECT_EQ(bSnsRegsInfoInit, 0u);
    }
}

}  // namespace
}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// The allocation audit: a whole camera session on the simulated host and bus,
// with the shipped libar0330.so, must not allocate from the heap even once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "ar0330/ar0330.h"
#include "frame_cycle.h"
#include "sim_bus.h"
#include "sim_host.h"

extern "C" {
void *canary_malloc(std::size_t size);
char *canary_strdup(const char *text);
int *canary_new();
void canary_delete(int *pointer);
void canary_sort(int (*compare)(const void *, const void *));
}

namespace {

using ar0330::alloc::Tally;

constexpr char kDriver[] = "libar0330.so";
constexpr char kCanary[] = "libar0330_alloc_canary.so";
const std::vector<std::string> kPlatform = {"libar0330_simbus.so", "libar0330_simhost.so",
                                            "libar0330_simhost_cycle.so"};

std::string Frames(const Tally &tally) {
    std::string text;
    for (std::uintptr_t frame : tally.auditedFrames) {
        text += "\n  from " + ar0330::alloc::Describe(frame);
    }
    return text;
}

void Report(const char *what, const Tally &tally) {
    std::printf(
        "allocation audit (%s, %s): %zu allocations counted, %zu from the driver, "
        "%zu from the simulated platform\n",
        what, ar0330::alloc::Mode(), tally.total, tally.audited, tally.platform);
}

// A register script of every kind of word.
constexpr std::uint32_t kScript[] = {0x301A10D8, 0xFFFE0001, 0x30120100, 0x3060001F, 0xFFFF0000};

// A full session, as the camera application and the ISP host make it.
void Session() {
    ASSERT_EQ(sensor_register_callback(), 0);
    const auto &host = ar0330::sim::host();
    ASSERT_TRUE(host.Sensor().has_value() && host.Ae().has_value() && host.Awb().has_value());
    const SensorExpFunction sensor = *host.Sensor();
    const AwbExpFunction awb = *host.Awb();

    // Records the host owns, as it would: long-lived.
    static IspCmosDefault ispDefault;
    static IspBlackLevel blackLevel;
    static AeSensorDefault aeDefault;
    static AwbSensorDefault awbDefault;
    // The host's frame cycle, its driver path only: the AE callbacks and the
    // fetch.
    ar0330::sim::FrameCycle cycle;
    ASSERT_TRUE(cycle.Attach(host, &aeDefault));

    EXPECT_EQ(sensor_set_inifile_path("/etc/camera/"), 0);
    sensor.pfn_sensor_global_init();
    for (std::uint32_t wdr : {0u, 3u, 4u, 7u, 0u}) {
        cycle.SelectWdrMode(wdr);
        sensor.pfn_cmos_get_isp_default(&ispDefault);
        sensor.pfn_cmos_get_isp_black_level(&blackLevel);
        cycle.Ae().pfn_cmos_get_ae_default(&aeDefault);
        awb.pfn_cmos_get_awb_default(&awbDefault);
    }
    ImageModeRequest request{1920, 1080, 30.0f};
    EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), 0);
    sensor.pfn_sensor_init();

    std::uint32_t integration = 100;
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 150 == 0) {
            cycle.SetFps(frame == 300 ? 25.0f : 30.0f);
        }
        if (frame == 200) {
            cycle.SelectWdrMode(WDR_MODE_2TO1_FULL_RATE_FRAME);
        }
        if (frame == 400) {
            cycle.SelectWdrMode(WDR_MODE_NONE);
        }
        if (frame % 50 == 25) {
            cycle.SetFrameLines(1710 + static_cast<std::uint32_t>(frame));
        }
        cycle.IntTimeMax(64 + static_cast<std::uint32_t>(frame % 1024));
        integration = 2 + (integration * 7 + 3) % 1300;
        cycle.Expose({integration, integration / 16 + 2,
                      1024 + static_cast<std::uint32_t>(frame * 13 % 7000),
                      128 + static_cast<std::uint32_t>(frame % 1900)});
        EXPECT_EQ(cycle.Fetch(), 0);
    }

    // Pixel detect, a script, a change of image mode and the refusals that
    // print formatted messages.
    sensor.pfn_cmos_set_pixel_detect(1);
    sensor.pfn_cmos_set_pixel_detect(0);
    sensor_prog(kScript);
    request = {2304, 1296, 25.0f};
    EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), 0);
    sensor.pfn_sensor_init();
    request = {4000, 3000, 30.0f};
    EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), -1);
    request = {1920, 1080, std::nanf("")};
    EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), -1);
    cycle.SetFps(60.0f);
    cycle.SetFps(-INFINITY);
    EXPECT_EQ(sensor.pfn_cmos_get_sns_regs_info(nullptr), -1);
    EXPECT_EQ(sensor.pfn_cmos_get_isp_default(nullptr), -1);
    EXPECT_EQ(awb.pfn_cmos_get_awb_default(nullptr), -1);
    EXPECT_EQ(sensor_read_register(0x3000), 0);

    EXPECT_EQ(sensor.pfn_sensor_exit(), 0);
    EXPECT_EQ(sensor_unregister_callback(), 0);
}

class AllocAudit : public testing::Test {
  protected:
    void SetUp() override {
        ar0330::sim::host().Reset();
        ar0330::sim::bus().Reset();
        // The C library sets up standard output's buffer on its first use; a
        // host process has long done so when the driver first prints.
        std::puts("allocation audit: standard output in use");
        std::printf("%f\n", 1.0);
        std::fflush(stdout);
    }
    void TearDown() override {
        ar0330::sim::host().Reset();
        ar0330::sim::bus().Reset();
    }
};

TEST_F(AllocAudit, AWholeSessionAllocatesNothingInTheDriver) {
    ASSERT_TRUE(ar0330::alloc::Begin(kDriver, kPlatform)) << "libar0330.so is not loaded";
    Session();
    const Tally tally = ar0330::alloc::End();
    Report("session", tally);
    EXPECT_EQ(tally.audited, 0u) << Frames(tally);
    // The simulated bus records every operation on the heap: the count saw the
    // session, and gave those allocations to the platform.
    EXPECT_GT(tally.platform, 100u);
    EXPECT_GE(ar0330::sim::bus().Count(ar0330::sim::Op::kWrite), 2u * 43);
}

// The count would see the driver allocate: an object built as the driver is
// shows its allocations, made directly, through the C library and through
// operator new, while the program's own allocations go to no one.
TEST_F(AllocAudit, AnAllocatingObjectIsSeen) {
    const bool throughCLibrary = ar0330::alloc::SeesThroughCLibrary(kCanary, canary_sort);
    if (!throughCLibrary) {
        std::printf(
            "allocation audit: on this target the unwinder does not reach code built "
            "without unwind entries from the C library's frames; allocations made "
            "through the C library are not attributed\n");
    }
    ASSERT_TRUE(ar0330::alloc::Begin(kCanary, kPlatform));
    void *block = canary_malloc(64);
    char *copy = canary_strdup("ar0330");
    int *number = canary_new();
    // Volatile, or an optimised build drops the pair of malloc and free.
    void *volatile own = std::malloc(32);
    const Tally tally = ar0330::alloc::End();
    Report("canary", tally);
    std::free(own);
    canary_delete(number);
    std::free(copy);
    std::free(block);
    EXPECT_EQ(tally.audited, throughCLibrary ? 3u : 2u) << Frames(tally);
    EXPECT_EQ(tally.platform, 0u);
    EXPECT_GE(tally.total, 4u);
}

TEST_F(AllocAudit, ThePlatformsAllocationsAreItsOwn) {
    ASSERT_TRUE(ar0330::alloc::Begin(kDriver, kPlatform));
    ASSERT_EQ(sensor_i2c_init(), 0);
    ASSERT_EQ(sensor_write_register(0x3012, 0x0100), 0);
    ASSERT_EQ(sensor_i2c_exit(), 0);
    const Tally tally = ar0330::alloc::End();
    Report("bus", tally);
    EXPECT_EQ(tally.audited, 0u) << Frames(tally);
    EXPECT_GT(tally.platform, 0u);
}

}  // namespace

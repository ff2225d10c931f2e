// A whole exposure cycle as the ISP host drives it: registration, then every
// call through the copies of the tables the simulated host holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "exposure_support.h"

namespace ar0330::test {
namespace {

using sim::host;
using testing::ElementsAre;
using testing::IsEmpty;

class HostCycleTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_EQ(sensor_register_callback(), 0);
        ASSERT_TRUE(host().Sensor().has_value());
        ASSERT_TRUE(host().Ae().has_value());
        sensor_ = *host().Sensor();
        ae_ = *host().Ae();
    }

    // One frame's decisions of the AE algorithm, in the host's order.
    void Frame(std::uint32_t intTime, std::uint32_t requestedGain, std::uint32_t dgain) {
        ae_.pfn_cmos_update_int_time(intTime);
        std::uint32_t gain = requestedGain;
        std::uint32_t index = 0;
        ae_.pfn_cmos_calc_again(&gain, &index);
        ae_.pfn_cmos_update_gains(index, dgain);
    }

    void WdrFrame(std::uint32_t longTime, std::uint32_t shortTime, std::uint32_t requestedGain,
                  std::uint32_t dgain) {
        ae_.pfn_cmos_update_int_time(longTime);
        Frame(shortTime, requestedGain, dgain);
    }

    SnsRegsInfo Fetch() {
        SnsRegsInfo table;
        std::memset(&table, 0xFF, sizeof table);
        EXPECT_EQ(sensor_.pfn_cmos_get_sns_regs_info(&table), 0);
        return table;
    }

    void Configure(std::uint32_t wdrMode, ImageModeRequest request) {
        EXPECT_EQ(Printed([&] {
                      sensor_.pfn_sensor_global_init();
                      sensor_.pfn_cmos_set_wdr_mode(wdrMode);
                      EXPECT_EQ(sensor_.pfn_cmos_set_image_mode(&request), 0);
                      EXPECT_EQ(ae_.pfn_cmos_get_ae_default(record_.get()), 0);
                      ae_.pfn_cmos_set_fps(request.f32Fps, record_.get());
                  }),
                  wdrMode == WDR_MODE_NONE ? "linear mode\n" : "2to1 half-rate frame WDR mode\n");
    }

    SensorExpFunction sensor_{};
    AeExpFunction ae_{};
    RawRecord<AeSensorDefault> record_;
};

TEST_F(HostCycleTest, LinearExposureCycle) {
    Configure(WDR_MODE_NONE, {1920, 1080, 30.0f});
    EXPECT_EQ(record_.U32(ae_offset::kBaseFrameLines), 1309u);
    EXPECT_EQ(record_.U32(ae_offset::kIntTimeMax), 1307u);

    // Start: every register with its current value.
    SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 4u);
    EXPECT_THAT(Registers(table), ElementsAre(kRegIntTime, kRegAgain, kRegDgain, kRegFrameLength));
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(Values(table), ElementsAre(0, 0, 0, 1309));

    // The AE settles: integration time and both gains change.
    Frame(1000, 1500, 256);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2));
    EXPECT_THAT(Values(table), ElementsAre(1000, 0x0A, 256, 1309));

    // A steady scene: nothing to write.
    Frame(1000, 1490, 256);  // rounds to the same step
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());

    // Darker: the AE stretches the frame, then raises the analog gain.
    ae_.pfn_cmos_set_frame_lines(2600, record_.get());
    EXPECT_EQ(record_.U32(ae_offset::kIntTimeMax), 2598u);
    Frame(2598, 9000, 256);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 3));
    EXPECT_THAT(Values(table), ElementsAre(2598, 0x30, 256, 2600));

    // Only the digital gain moves.
    Frame(2598, 8192, 512);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(2));
    EXPECT_THAT(Values(table), ElementsAre(2598, 0x30, 512, 2600));

    // A new frame rate resets the frame length.
    ae_.pfn_cmos_set_fps(25.0f, record_.get());
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(3));
    EXPECT_EQ(table.astEntries[3].u32Value, 1570u);

    // Linear mode has no WDR bound: the host's location keeps its content.
    std::uint32_t bound = 0xDEAD;
    ae_.pfn_cmos_get_int_time_max(64, &bound);
    EXPECT_EQ(bound, 0xDEADu);
}

TEST_F(HostCycleTest, WdrExposureCycle) {
    Configure(WDR_MODE_2TO1_HALF_RATE_FRAME, {2048, 1536, 30.0f});
    EXPECT_EQ(record_.bytes[0], 12);
    EXPECT_EQ(record_.bytes[1], 24);
    EXPECT_EQ(record_.U32(ae_offset::kBaseFrameLines), 1710u);

    SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 5u);
    EXPECT_THAT(Registers(table),
                ElementsAre(kRegIntTime, kRegAgain, kRegDgain, kRegIntTime, kRegFrameLength));
    EXPECT_EQ(table.astEntries[3].u8FrameDelay, 1);
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(0, 0, 0, 0, 1710));

    // The bound of the long exposure for a ratio of 16:1.
    std::uint32_t bound = 0;
    ae_.pfn_cmos_get_int_time_max(16 * 64, &bound);
    EXPECT_EQ(bound, 106u);

    WdrFrame(1600, 100, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(Values(table), ElementsAre(1600, 0x12, 300, 100, 1710));

    // Unchanged pairs are still written: both exposures, every frame.
    WdrFrame(1600, 100, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 3));
    EXPECT_THAT(Values(table), ElementsAre(1600, 0x12, 300, 100, 1710));

    ae_.pfn_cmos_set_frame_lines(70000, record_.get());
    EXPECT_EQ(record_.U32(ae_offset::kFrameLines), 65535u);
    WdrFrame(60000, 3750, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(60000, 0x12, 300, 3750, 65535));
    ae_.pfn_cmos_get_int_time_max(16 * 64, &bound);
    EXPECT_EQ(bound, 65533u / 16u);

    // A null destination prints, and the change reaches the next fetch.
    WdrFrame(60000, 3750, 1024, 300);
    EXPECT_EQ(Printed([&] { EXPECT_EQ(sensor_.pfn_cmos_get_sns_regs_info(nullptr), -1); }),
              "null pointer when get sns reg info!\n");
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 3));
    EXPECT_EQ(table.astEntries[1].u32Value, 0u);
}

TEST_F(HostCycleTest, SwitchingFromLinearToWdrRebuildsTheTable) {
    Configure(WDR_MODE_NONE, {2048, 1536, 30.0f});
    Frame(1200, 1024, 128);
    Fetch();
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());

    EXPECT_EQ(Printed([&] { sensor_.pfn_cmos_set_wdr_mode(WDR_MODE_2TO1_FULL_RATE_FRAME); }),
              "2to1 full-rate frame WDR mode\n");
    ae_.pfn_cmos_set_fps(30.0f, record_.get());
    WdrFrame(1400, 90, 1024, 128);
    const SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 5u);
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(1400, 0, 128, 90, 1710));
}

}  // namespace
}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// A whole exposure cycle as the ISP host drives it: registration, then the
// simulated host's frame cycle, which calls the driver through the copies of
// the tables the host holds and writes the flagged entries on its own bus
// descriptor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exposure_support.h"
#include "frame_cycle.h"
#include "sim_bus.h"

namespace ar0330::test {
namespace {

using sim::host;
using testing::ElementsAre;
using testing::IsEmpty;

class HostCycleTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        sim::bus().Reset();
        ASSERT_EQ(sensor_register_callback(), 0);
        ASSERT_TRUE(cycle_.Attach(host(), record_.get()));
    }
    void TearDown() override {
        DriverTest::TearDown();
        sim::bus().Reset();
    }

    // One frame's decisions of the AE algorithm, handed over in the host's order.
    sim::GainStep Frame(std::uint32_t intTime, std::uint32_t requestedGain, std::uint32_t dgain) {
        EXPECT_FALSE(cycle_.Wdr());
        return cycle_.Expose({intTime, 0, requestedGain, dgain});
    }

    void WdrFrame(std::uint32_t longTime, std::uint32_t shortTime, std::uint32_t requestedGain,
                  std::uint32_t dgain) {
        EXPECT_TRUE(cycle_.Wdr());
        cycle_.Expose({longTime, shortTime, requestedGain, dgain});
    }

    // The host's record is filled with a pattern first: all that is read back
    // comes from this fetch.
    SnsRegsInfo Fetch() {
        std::memset(&cycle_.Table(), 0xFF, sizeof(SnsRegsInfo));
        EXPECT_EQ(cycle_.Fetch(), 0);
        return cycle_.Table();
    }

    void Configure(std::uint32_t wdrMode, ImageModeRequest request) {
        const SensorExpFunction &sensor = cycle_.Sensor();
        EXPECT_EQ(Printed([&] {
                      sensor.pfn_sensor_global_init();
                      cycle_.SelectWdrMode(wdrMode);
                      EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), 0);
                      EXPECT_EQ(cycle_.Ae().pfn_cmos_get_ae_default(record_.get()), 0);
                      cycle_.SetFps(request.f32Fps);
                  }),
                  wdrMode == WDR_MODE_NONE ? "linear mode\n" : "2to1 half-rate frame WDR mode\n");
    }

    // The registers the host wrote before one exposure, as the sensor got them.
    std::vector<sim::RegisterWrite> WriteDue(int exposure) {
        const std::size_t before = sim::bus().Writes().size();
        std::vector<SnsRegEntry> written;
        cycle_.WriteDue(exposure, written);
        const std::vector<sim::RegisterWrite> all = sim::bus().Writes();
        EXPECT_EQ(all.size() - before, written.size());
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    sim::FrameCycle cycle_;
    RecordBytes<AeSensorDefault> record_;
};

using W = sim::RegisterWrite;

TEST_F(HostCycleTest, LinearCycleFlagsOnlyChangedEntriesFrameByFrame) {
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
    const sim::GainStep step = Frame(1000, 1500, 256);
    EXPECT_EQ(step.gain, 1484u);
    EXPECT_EQ(step.index, 10u);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2));
    EXPECT_THAT(Values(table), ElementsAre(1000, 0x0A, 256, 1309));

    // A steady scene: nothing to write.
    Frame(1000, 1490, 256);  // rounds to the same step
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());

    // Darker: the AE stretches the frame, then raises the analog gain.
    cycle_.SetFrameLines(2600);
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
    cycle_.SetFps(25.0f);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(3));
    EXPECT_EQ(table.astEntries[3].u32Value, 1570u);

    // Linear mode has no WDR bound: the host's location keeps its content.
    std::uint32_t bound = 0xDEAD;
    cycle_.Ae().pfn_cmos_get_int_time_max(64, &bound);
    EXPECT_EQ(bound, 0xDEADu);
    EXPECT_EQ(cycle_.IntTimeMax(64), 0u);
}

TEST_F(HostCycleTest, WdrCycleWritesBothIntegrationTimesEveryFrame) {
    Configure(WDR_MODE_2TO1_HALF_RATE_FRAME, {2048, 1536, 30.0f});
    EXPECT_EQ(record_.U8(0), 12);
    EXPECT_EQ(record_.U8(1), 24);
    EXPECT_EQ(record_.U32(ae_offset::kBaseFrameLines), 1710u);

    SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 5u);
    EXPECT_THAT(Registers(table),
                ElementsAre(kRegIntTime, kRegAgain, kRegDgain, kRegIntTime, kRegFrameLength));
    EXPECT_EQ(table.astEntries[3].u8FrameDelay, 1);
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(0, 0, 0, 0, 1710));

    // The bound of the long exposure for a ratio of 16:1.
    EXPECT_EQ(cycle_.IntTimeMax(16 * 64), 106u);

    WdrFrame(1600, 100, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(Values(table), ElementsAre(1600, 0x12, 300, 100, 1710));

    // Unchanged pairs are still written: both exposures, every frame.
    WdrFrame(1600, 100, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 3));
    EXPECT_THAT(Values(table), ElementsAre(1600, 0x12, 300, 100, 1710));

    cycle_.SetFrameLines(70000);
    EXPECT_EQ(record_.U32(ae_offset::kFrameLines), 65535u);
    WdrFrame(60000, 3750, 2200, 300);
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(60000, 0x12, 300, 3750, 65535));
    EXPECT_EQ(cycle_.IntTimeMax(16 * 64), 65533u / 16u);

    // A null destination prints, and the change reaches the next fetch.
    WdrFrame(60000, 3750, 1024, 300);
    EXPECT_EQ(Printed([&] { EXPECT_EQ(cycle_.Sensor().pfn_cmos_get_sns_regs_info(nullptr), -1); }),
              "null pointer when get sns reg info!\n");
    table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 3));
    EXPECT_EQ(table.astEntries[1].u32Value, 0u);
}

// The cycle keeps no copy of the tables: it calls through the ones the host
// holds now, so a table the host takes after Attach (a registration anew) is
// the one that is called.
std::vector<std::uint32_t> g_stubIntTimes;

TEST_F(HostCycleTest, CallsThroughTheTablesTheHostHoldsNow) {
    EXPECT_EQ(&cycle_.Sensor(), &*host().Sensor());
    EXPECT_EQ(&cycle_.Ae(), &*host().Ae());

    AeExpFunction stub = *host().Ae();
    stub.pfn_cmos_update_int_time = [](std::uint32_t lines) { g_stubIntTimes.push_back(lines); };
    g_stubIntTimes.clear();
    host().Hold(stub);
    Frame(777, 1024, 128);
    EXPECT_THAT(g_stubIntTimes, ElementsAre(777u));
    // The driver never saw it.
    EXPECT_EQ(Fetch().astEntries[0].u32Value, 0u);
}

TEST_F(HostCycleTest, SwitchingFromLinearToWdrRebuildsTheTable) {
    Configure(WDR_MODE_NONE, {2048, 1536, 30.0f});
    Frame(1200, 1024, 128);
    Fetch();
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());

    EXPECT_EQ(Printed([&] { cycle_.SelectWdrMode(WDR_MODE_2TO1_FULL_RATE_FRAME); }),
              "2to1 full-rate frame WDR mode\n");
    cycle_.SetFps(30.0f);
    WdrFrame(1400, 90, 1024, 128);
    const SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 5u);
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(Values(table), ElementsAre(1400, 0, 128, 90, 1710));
}

// The host's own side: every flagged entry reaches the sensor over the host's
// descriptor, before the exposure its frame delay names.
TEST_F(HostCycleTest, LinearWritesReachTheSensorBeforeTheNextFrame) {
    Configure(WDR_MODE_NONE, {1920, 1080, 30.0f});
    std::string error;
    ASSERT_TRUE(cycle_.OpenBus(error)) << error;

    EXPECT_THAT(WriteDue(0), IsEmpty());  // frame 0: nothing fetched yet
    Frame(1000, 1500, 256);
    EXPECT_EQ(cycle_.EndFrame(), 0);
    EXPECT_THAT(WriteDue(0),
                ElementsAre(W{0x3012, 1000}, W{0x3060, 0x0A}, W{0x305E, 256}, W{0x300A, 1309}));
    EXPECT_EQ(sim::bus().IntegrationLines(), 1000u);

    Frame(1000, 1490, 256);
    EXPECT_EQ(cycle_.EndFrame(), 0);
    EXPECT_THAT(WriteDue(0), IsEmpty());
    Frame(800, 1490, 256);
    EXPECT_EQ(cycle_.EndFrame(), 0);
    EXPECT_EQ(cycle_.frame(), 3);
    EXPECT_THAT(WriteDue(0), ElementsAre(W{0x3012, 800}));

    // Each write selects the device and both widths from the entry first.
    for (const sim::Operation &op : sim::bus().Log()) {
        if (op.op == sim::Op::kOpen) {
            continue;
        }
        EXPECT_EQ(op.fd, cycle_.BusFd());
        if (op.op == sim::Op::kIoctl) {
            EXPECT_EQ(op.argument, op.request == sim::kCmdSetDevice ? 0x20u : 1u);
        }
    }
    EXPECT_EQ(sim::bus().CountIoctl(sim::kCmdSetDevice), 5u);
}

TEST_F(HostCycleTest, TheSecondWdrIntegrationTimeWaitsForTheShortExposure) {
    Configure(WDR_MODE_2TO1_HALF_RATE_FRAME, {2048, 1536, 30.0f});
    std::string error;
    ASSERT_TRUE(cycle_.OpenBus(error)) << error;

    WdrFrame(1600, 100, 2200, 300);
    EXPECT_EQ(cycle_.EndFrame(), 0);
    EXPECT_THAT(WriteDue(0),
                ElementsAre(W{0x3012, 1600}, W{0x3060, 0x12}, W{0x305E, 300}, W{0x300A, 1710}));
    EXPECT_EQ(sim::bus().IntegrationLines(), 1600u);
    EXPECT_THAT(WriteDue(1), ElementsAre(W{0x3012, 100}));
    EXPECT_EQ(sim::bus().IntegrationLines(), 100u);

    // Unchanged pairs are written all the same.
    WdrFrame(1600, 100, 2200, 300);
    EXPECT_EQ(cycle_.EndFrame(), 0);
    EXPECT_THAT(WriteDue(0), ElementsAre(W{0x3012, 1600}));
    EXPECT_THAT(WriteDue(1), ElementsAre(W{0x3012, 100}));
}

}  // namespace
}  // namespace ar0330::test

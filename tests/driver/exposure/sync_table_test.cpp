// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "exposure/ae.h"
#include "exposure_support.h"

namespace ar0330::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Checks the register table the driver hands to the host through cmos_get_sns_regs_info. Setters
// store values in g_stSnsRegsInfo; a fetch made while bSnsRegsInfoInit is 0 lays the entries out
// for the current mode and flags them all, while a later fetch flags entries whose value differs
// from g_stPreSnsRegsInfo, plus both integration times in WDR. A successful fetch also refreshes
// g_stPreSnsRegsInfo, so each fetch is the reference for the next one. A test that looks for a
// single change therefore has to fetch once beforehand, to use up the full flagging of the build.
class SyncTableTest : public DriverTest {
  protected:
    // The setter's output is captured and dropped, so these tests don't depend on its wording. The
    // call also makes the next fetch rebuild the table.
    static void SetWdr(std::uint32_t mode) {
        Printed([mode] { cmos_set_wdr_mode(mode); });
    }

    // Fetches into a record of 0xFF bytes, as a host with an uncleared buffer.
    static SnsRegsInfo Fetch() {
        SnsRegsInfo table;
        std::memset(&table, 0xFF, sizeof table);
        // Starts at the failure value, so the check for 0 passes only if the call really returned
        // it.
        std::int32_t result = -1;
        EXPECT_EQ(Printed([&] { result = cmos_get_sns_regs_info(&table); }), "");
        EXPECT_EQ(result, 0);
        return table;
    }

    // Register and delay are what differ between entries; the bus address and the two 2-byte
    // widths must be the same for every entry in both modes.
    static void ExpectEntry(const SnsRegEntry &entry, std::uint32_t reg, std::uint8_t delay) {
        EXPECT_EQ(entry.u32Register, reg);
        EXPECT_EQ(entry.u8FrameDelay, delay);
        EXPECT_EQ(entry.u8BusAddr, 0x20);
        EXPECT_EQ(entry.u32RegisterBytes, 2u);
        EXPECT_EQ(entry.u32ValueBytes, 2u);
    }
};

TEST_F(SyncTableTest, FirstFetchInLinearModeBuildsFourEntries) {
    const SnsRegsInfo table = Fetch();
    EXPECT_EQ(table.u32BusKind, 0u);
    EXPECT_EQ(table.u32EntryCount, 4u);
    EXPECT_EQ(table.u8DelayWindow, 2);
    ExpectEntry(table.astEntries[0], kRegIntTime, 0);
    ExpectEntry(table.astEntries[1], kRegAgain, 0);
    ExpectEntry(table.astEntries[2], kRegDgain, 0);
    ExpectEntry(table.astEntries[3], kRegFrameLength, 0);
    // The values are all 0 and so is the copy they would be compared with, so these flags can only
    // come from the build itself.
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(Values(table), ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(bSnsRegsInfoInit, 1u);
}

TEST_F(SyncTableTest, BytesTheDriverNeverWritesTravelWithTheCopy) {
    // Zero after reset: the host receives zeros, not its own 0xFF fill.
    const SnsRegsInfo table = Fetch();
    const SnsRegsInfo zero{};
    EXPECT_EQ(std::memcmp(table.au8Reserved, zero.au8Reserved, sizeof zero.au8Reserved), 0);
    EXPECT_EQ(std::memcmp(table.au8HostArea, zero.au8HostArea, sizeof zero.au8HostArea), 0);
    for (const SnsRegEntry &entry : table.astEntries) {
        EXPECT_EQ(entry.au8Reserved[0], 0);
        EXPECT_EQ(entry.au8Reserved[1], 0);
    }
    // Entry 4 is not built in linear mode and keeps its zeros.
    EXPECT_EQ(std::memcmp(&table.astEntries[4], &zero.astEntries[4], sizeof(SnsRegEntry)), 0);

    // Whatever else lies in those bytes of the table is carried along unchanged.
    std::memset(g_stSnsRegsInfo.au8HostArea, 0x5A, sizeof g_stSnsRegsInfo.au8HostArea);
    g_stSnsRegsInfo.au8Reserved[1] = 0x77;
    g_stSnsRegsInfo.astEntries[2].au8Reserved[0] = 0x66;
    // Forces the build path again, which shows that a rebuild fills in its own fields and does not
    // clear the whole table first.
    bSnsRegsInfoInit = 0;
    const SnsRegsInfo rebuilt = Fetch();
    EXPECT_EQ(rebuilt.au8HostArea[0], 0x5A);
    EXPECT_EQ(rebuilt.au8HostArea[391], 0x5A);
    EXPECT_EQ(rebuilt.au8Reserved[1], 0x77);
    EXPECT_EQ(rebuilt.astEntries[2].au8Reserved[0], 0x66);
}

TEST_F(SyncTableTest, FirstFetchInWdrBuildsFiveEntries) {
    // No reset is needed between the two modes: setting the mode clears the built state, so the
    // second pass sees a full build too.
    for (const std::uint32_t mode :
         {WDR_MODE_2TO1_HALF_RATE_FRAME, WDR_MODE_2TO1_FULL_RATE_FRAME}) {
        SetWdr(mode);
        const SnsRegsInfo table = Fetch();
        EXPECT_EQ(table.u32BusKind, 0u);
        EXPECT_EQ(table.u32EntryCount, 5u);
        EXPECT_EQ(table.u8DelayWindow, 2);
        ExpectEntry(table.astEntries[0], kRegIntTime, 0);
        ExpectEntry(table.astEntries[1], kRegAgain, 0);
        ExpectEntry(table.astEntries[2], kRegDgain, 0);
        // Same register as entry 0, told apart only by the frame delay of 1. The frame length
        // moves up to entry 4 to make room.
        ExpectEntry(table.astEntries[3], kRegIntTime, 1);
        ExpectEntry(table.astEntries[4], kRegFrameLength, 0);
        EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    }
}

TEST_F(SyncTableTest, SecondFetchWithoutChangesFlagsNothingInLinearMode) {
    Fetch();
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());
}

TEST_F(SyncTableTest, SecondFetchInWdrFlagsBothIntegrationTimes) {
    SetWdr(WDR_MODE_2TO1_HALF_RATE_FRAME);
    Fetch();
    EXPECT_THAT(Flagged(Fetch()), ElementsAre(0, 3));
    // A third fetch shows that the two flags are set anew each time and are not left over from the
    // build.
    EXPECT_THAT(Flagged(Fetch()), ElementsAre(0, 3));
}

TEST_F(SyncTableTest, OnlyTheChangedValueIsFlagged) {
    Fetch();
    cmos_update_gains(0, 200);  // the analog code stays 0
    const SnsRegsInfo table = Fetch();
    EXPECT_THAT(Flagged(table), ElementsAre(2));
    EXPECT_EQ(table.astEntries[2].u32Value, 200u);
}

// The comparison happens at fetch time, not in the setter: the copy holds 500, the passing 600 is
// never fetched, and 500 against 500 raises no flag.
TEST_F(SyncTableTest, AValueChangedAndChangedBackIsNotFlagged) {
    cmos_update_int_time(500);
    Fetch();
    cmos_update_int_time(600);
    cmos_update_int_time(500);
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());
}

TEST_F(SyncTableTest, OnlyValuesTakePartInTheComparison) {
    Fetch();
    g_stPreSnsRegsInfo.astEntries[1].u32Register = 0x1234;
    g_stPreSnsRegsInfo.astEntries[1].u8FrameDelay = 9;
    g_stPreSnsRegsInfo.astEntries[1].bWrite = 1;
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());
}

TEST_F(SyncTableTest, EveryModeSetterMakesTheNextFetchRebuild) {
    ImageModeRequest request{1920, 1080, 30.0f};
    ImageModeRequest refused{4000, 3000, 30.0f};
    // The unary plus turns each lambda into a plain function pointer, giving the list the single
    // element type it needs.
    const auto setters = {
        +[] { Printed([] { cmos_set_wdr_mode(WDR_MODE_NONE); }); },
        +[] { Printed([] { cmos_set_wdr_mode(7); }); },  // unsupported, still rebuilds
        +[] { sensor_global_init(); },
    };
    for (const auto setter : setters) {
        Fetch();
        // The fetch before this one absorbs any pending rebuild; this one proves the flags are
        // clear, so the full set seen after the setter is the setter's doing.
        ASSERT_THAT(Flagged(Fetch()), IsEmpty());
        setter();
        EXPECT_THAT(Flagged(Fetch()), ElementsAre(0, 1, 2, 3));
    }
    // A refused request and a null one must force the rebuild just as an accepted one does. The
    // cast gives all three elements the same type.
    for (ImageModeRequest *r : {&request, &refused, static_cast<ImageModeRequest *>(nullptr)}) {
        Fetch();
        Printed([r] { cmos_set_image_mode(r); });
        EXPECT_THAT(Flagged(Fetch()), ElementsAre(0, 1, 2, 3));
    }
}

TEST_F(SyncTableTest, RebuildFollowsTheWdrModeInForceAndMovesNoValue) {
    RecordBytes<AeSensorDefault> record;
    cmos_update_int_time(900);
    cmos_update_gains(20, 300);
    cmos_set_frame_lines(1800, record.get());
    SnsRegsInfo table = Fetch();
    // The first gain argument is not stored as it is: 20 becomes the register code 0x18, while the
    // second, 300, passes through unchanged.
    EXPECT_THAT(Values(table), ElementsAre(900, 0x18, 300, 1800));

    // The linear frame length stays in entry 3, now the second exposure.
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    table = Fetch();
    EXPECT_THAT(Registers(table),
                ElementsAre(kRegIntTime, kRegAgain, kRegDgain, kRegIntTime, kRegFrameLength));
    EXPECT_THAT(Values(table), ElementsAre(900, 0x18, 300, 1800, 0));
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3, 4));
    cmos_set_frame_lines(2000, record.get());
    table = Fetch();
    EXPECT_THAT(Values(table), ElementsAre(900, 0x18, 300, 1800, 2000));
    // Entries 0 and 3 are flagged on every WDR fetch; entry 4 is flagged because it went from 0 to
    // 2000. Entry 3 still holds 1800, as the frame length is now written to entry 4.
    EXPECT_THAT(Flagged(table), ElementsAre(0, 3, 4));

    // Back in linear mode entry 4 keeps its WDR content beyond the count.
    SetWdr(WDR_MODE_NONE);
    table = Fetch();
    EXPECT_EQ(table.u32EntryCount, 4u);
    EXPECT_THAT(Registers(table), ElementsAre(kRegIntTime, kRegAgain, kRegDgain, kRegFrameLength));
    EXPECT_EQ(table.astEntries[3].u8FrameDelay, 0);
    // Entry 3 becomes the frame length again with its old 1800; the 2000 set in WDR mode stays
    // behind in entry 4.
    EXPECT_THAT(Values(table), ElementsAre(900, 0x18, 300, 1800));
    EXPECT_THAT(Flagged(table), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(table.astEntries[4].u32Register, kRegFrameLength);
    EXPECT_EQ(table.astEntries[4].u32Value, 2000u);
}

TEST_F(SyncTableTest, NullDestinationIsRefusedAfterTheFlagsAreUpdated) {
    Fetch();
    cmos_update_int_time(1000);
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_get_sns_regs_info(nullptr); }),
              "null pointer when get sns reg info!\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].bWrite, 1u);
    EXPECT_EQ(g_stPreSnsRegsInfo.astEntries[0].u32Value, 0u);  // not refreshed
    // The next good fetch still flags the change against the copy handed out.
    EXPECT_THAT(Flagged(Fetch()), ElementsAre(0));
}

TEST_F(SyncTableTest, NullDestinationOnTheFirstFetchStillBuilds) {
    Printed([] { cmos_get_sns_regs_info(nullptr); });
    // The build counts as done although nothing was handed out, so the next fetch compares values
    // instead of flagging everything.
    EXPECT_EQ(bSnsRegsInfoInit, 1u);
    EXPECT_EQ(g_stSnsRegsInfo.u32EntryCount, 4u);
    const SnsRegsInfo zero{};
    EXPECT_EQ(std::memcmp(&g_stPreSnsRegsInfo, &zero, sizeof zero), 0);
    // Values all still 0 against the zero copy: nothing to flag.
    EXPECT_THAT(Flagged(Fetch()), IsEmpty());
}

TEST_F(SyncTableTest, DestinationAndHandedOutCopyAreIdentical) {
    cmos_update_int_time(1000);
    cmos_update_gains(5, 256);
    Fetch();
    cmos_update_gains(6, 256);
    const SnsRegsInfo table = Fetch();
    // Comparing whole structures covers the write flags and reserved bytes as well as the values,
    // here after a fetch that took the comparison path.
    EXPECT_EQ(std::memcmp(&table, &g_stPreSnsRegsInfo, sizeof table), 0);
    EXPECT_EQ(std::memcmp(&table, &g_stSnsRegsInfo, sizeof table), 0);
}

TEST_F(SyncTableTest, ACountWrittenFromOutsideNeverReachesPastTheEntries) {
    Fetch();
    g_stSnsRegsInfo.u32EntryCount = 1000;
    g_stSnsRegsInfo.astEntries[4].u32Value = 1;
    const SnsRegsInfo table = Fetch();
    // Linear mode counts four entries, so a flag on entry 4 shows that the comparison did follow
    // the larger count, up to this entry. The host area still being zero shows that no flag was
    // written there.
    EXPECT_EQ(table.astEntries[4].bWrite, 1u);
    EXPECT_EQ(std::memcmp(table.au8HostArea, SnsRegsInfo{}.au8HostArea, 392), 0);
}

}  // namespace
}  // namespace ar0330::test

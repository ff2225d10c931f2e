// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>

#include "exposure/ae.h"
#include "exposure_support.h"

namespace ar0330::test {
namespace {

// Tests the exposure callbacks that the host's AE calls: the default record, frame rate, frame
// length, integration time and gains. The callbacks work on driver globals (the frame lengths, the
// image mode, the integration-time flag and the register table g_stSnsRegsInfo) and on the AE's
// own record. The tests therefore compare the record byte by byte against a filled copy and the
// globals against a snapshot, which exposes stray writes too. What a table entry holds depends on
// the WDR mode: entry 3 is the frame length in linear mode and the second integration time in WDR,
// where the frame length moves to entry 4.
class AeTest : public DriverTest {
  protected:
    // Captures and drops whatever the mode change prints, so that it does not mix with the output
    // that a test examines.
    static void SetWdr(std::uint32_t mode) {
        Printed([mode] { cmos_set_wdr_mode(mode); });
    }
};

// ---------------------------------------------------------------------------
// cmos_get_ae_default

// The record as the host finds it after the call, stated by offset: only the
// bytes that carry a default change, the rest keeps the caller's fill.
RecordBytes<AeSensorDefault> ExpectedAeDefault(bool wdr, std::uint32_t base,
                                               std::uint8_t fill = 0xFF) {
    // Starts from the caller's fill, so bytes not put below are expected to be untouched, such as
    // 5 to 7 behind the five head bytes.
    RecordBytes<AeSensorDefault> r(fill);
    // Only the first two bytes depend on the mode: 13 and 40 in linear mode, 12 and 24 in WDR.
    const std::uint8_t head[5] = {static_cast<std::uint8_t>(wdr ? 12 : 13),
                                  static_cast<std::uint8_t>(wdr ? 24 : 40), 96, 128, 56};
    for (std::size_t i = 0; i < sizeof head; ++i) {
        r.PutU8(i, head[i]);
    }
    // Fifteen base frames, half a second at 30 fps: 15 * 1710 = 25650.
    r.PutU32(8, 15 * base);
    r.PutU32(12, 0);
    r.PutU32(32, base);
    r.PutU32(36, 65535);
    // The longest integration time stays two lines below the frame length: 1710 gives 1708.
    r.PutU32(44, base - 2);
    r.PutU32(48, 2);
    r.PutU32(52, 65535);
    r.PutU32(56, 2);
    r.PutU32(60, 1);
    r.PutF32(64, 1.0f);
    r.PutU32(68, 0);
    r.PutU32(72, 8192);
    r.PutU32(76, 1024);
    r.PutU32(80, 8192);
    r.PutU32(84, 1024);
    r.PutU32(88, 2);
    // Exactly 1/128, so the float has one exact bit pattern and can be compared by its bytes.
    r.PutF32(92, 0.0078125f);
    r.PutU32(100, 2047);
    r.PutU32(104, 128);
    r.PutU32(108, 2047);
    r.PutU32(112, 128);
    r.PutU32(116, 1);
    r.PutF32(120, 0.0078125f);
    r.PutU32(128, 1024);
    r.PutU32(132, 256);
    r.PutU32(136, 8);
    r.PutU32(140, 0);
    r.PutU32(400, 0);
    r.PutU32(404, 0);
    r.PutU32(2884, 10);
    r.PutU32(2888, 0);
    return r;
}

// The first differing byte, or -1.
long FirstDifference(const RecordBytes<AeSensorDefault> &a, const RecordBytes<AeSensorDefault> &b) {
    // Goes by bytes, so the offset returned names the field that differs when a test fails.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.U8(i) != b.U8(i)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

TEST_F(AeTest, DefaultRecordInLinearModeWritesOnlyItsFields) {
    RecordBytes<AeSensorDefault> record;
    std::int32_t result = -1;
    EXPECT_EQ(Printed([&] { result = cmos_get_ae_default(record.get()); }), "");
    EXPECT_EQ(result, 0);
    // The 0xFF fill makes written zeros visible, such as those at offsets 12 and 68.
    EXPECT_EQ(FirstDifference(record, ExpectedAeDefault(false, 1710)), -1);
}

TEST_F(AeTest, DefaultRecordInWdrDiffersOnlyInTheFirstTwoBytes) {
    for (const std::uint32_t mode :
         {WDR_MODE_2TO1_HALF_RATE_FRAME, WDR_MODE_2TO1_FULL_RATE_FRAME}) {
        SetWdr(mode);
        RecordBytes<AeSensorDefault> record;
        ASSERT_EQ(cmos_get_ae_default(record.get()), 0);
        EXPECT_EQ(FirstDifference(record, ExpectedAeDefault(true, 1710)), -1) << mode;
        EXPECT_EQ(record.U8(0), 12);
        EXPECT_EQ(record.U8(1), 24);
        // These two repeat derived values as plain numbers, so an error in the arithmetic of the
        // expected record cannot hide: 15 * 1710 and 1710 - 2.
        EXPECT_EQ(record.U32(ae_offset::kHalfSecondLines), 25650u);
        EXPECT_EQ(record.U32(ae_offset::kIntTimeMax), 1708u);
    }
}

TEST_F(AeTest, DefaultRecordLeavesAZeroFilledRecordZeroWhereNotWritten) {
    // The opposite fill catches what 0xFF would hide, a byte outside the fields that is set to
    // 0xFF.
    RecordBytes<AeSensorDefault> record(0x00);
    ASSERT_EQ(cmos_get_ae_default(record.get()), 0);
    EXPECT_EQ(FirstDifference(record, ExpectedAeDefault(false, 1710, 0x00)), -1);
}

TEST_F(AeTest, DefaultRecordIsTheSameOnASecondCall) {
    RecordBytes<AeSensorDefault> record;
    ASSERT_EQ(cmos_get_ae_default(record.get()), 0);
    ASSERT_EQ(cmos_get_ae_default(record.get()), 0);
    EXPECT_EQ(FirstDifference(record, ExpectedAeDefault(false, 1710)), -1);
}

TEST_F(AeTest, DefaultRecordFollowsTheBaseFrameLengthOfTheSetFrameRate) {
    gu8SensorImageMode = IMAGE_MODE_2M_1080P;
    // Takes the record writes of the two set-up calls, so that the record examined below holds
    // only what the default call wrote.
    RecordBytes<AeSensorDefault> scratch;
    cmos_set_fps(25.0f, scratch.get());
    // 39270 / 25 = 1570.8, cut to 1570.
    ASSERT_EQ(gu32BaseFrameLines, 1570u);
    // A longer frame from the AE changes the current, not the base, length.
    cmos_set_frame_lines(3000, scratch.get());

    RecordBytes<AeSensorDefault> record;
    ASSERT_EQ(cmos_get_ae_default(record.get()), 0);
    EXPECT_EQ(FirstDifference(record, ExpectedAeDefault(false, 1570)), -1);
    // The default record counts fifteen frames at any rate: 15 * 1570 = 23550, where cmos_set_fps
    // itself stores 19625 for 25 fps.
    EXPECT_EQ(record.U32(ae_offset::kHalfSecondLines), 15u * 1570u);
}

TEST_F(AeTest, DefaultRecordWithNullPointerIsRefused) {
    // The snapshot shows that the refusal comes before any driver state is touched.
    const ExposureState before = ExposureState::Take();
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_get_ae_default(nullptr); }),
              "null pointer when get ae default value!\n");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(ExposureState::Take() == before);
}

// ---------------------------------------------------------------------------
// cmos_set_fps

struct FpsCase {
    std::uint8_t imageMode;
    float fps;
    // Lines per frame: the image mode's line rate, 51300 or 39270, divided by fps and cut to a
    // whole number.
    std::uint32_t frameLines;
    // Computed from the cut frame length and not from the line rate: 1570 * 25 / 2 = 19625.
    std::uint32_t halfSecondLines;
};

// By field: the record's raw bytes include its padding, which is never set.
void PrintTo(const FpsCase &c, std::ostream *out) {
    *out << "image mode " << static_cast<int>(c.imageMode) << ", " << c.fps << " fps";
}

class SetFpsTest : public AeTest, public testing::WithParamInterface<FpsCase> {};

TEST_P(SetFpsTest, SetsTheFrameLengthEverywhere) {
    const FpsCase c = GetParam();
    // Set directly, which keeps the image-mode callback and its side effects out of this test.
    gu8SensorImageMode = c.imageMode;
    RecordBytes<AeSensorDefault> record;
    EXPECT_EQ(Printed([&] { cmos_set_fps(c.fps, record.get()); }), "");

    EXPECT_EQ(gu32BaseFrameLines, c.frameLines);
    EXPECT_EQ(gu32FrameLines, c.frameLines);
    // In linear mode the frame length belongs in entry 3, and entry 4 has to stay 0.
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, c.frameLines);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[4].u32Value, 0u);
    EXPECT_EQ(record.F32(ae_offset::kFps), c.fps);
    EXPECT_EQ(record.U32(ae_offset::kBaseFrameLines), c.frameLines);
    EXPECT_EQ(record.U32(ae_offset::kFrameLines), c.frameLines);
    EXPECT_EQ(record.U32(ae_offset::kIntTimeMax), c.frameLines - 2);
    EXPECT_EQ(record.U32(ae_offset::kHalfSecondLines), c.halfSecondLines);
    // Nothing else in the record is written.
    RecordBytes<AeSensorDefault> expected;
    // Built on the same fill as the record, so that listing the differences proves that only these
    // five fields changed.
    expected.PutF32(ae_offset::kFps, c.fps);
    expected.PutU32(ae_offset::kBaseFrameLines, c.frameLines);
    expected.PutU32(ae_offset::kFrameLines, c.frameLines);
    expected.PutU32(ae_offset::kIntTimeMax, c.frameLines - 2);
    expected.PutU32(ae_offset::kHalfSecondLines, c.halfSecondLines);
    EXPECT_EQ(Differences(record, expected), std::vector<std::size_t>{});
}

// The 1080P and 1296P modes share the line rate 39270, and 1536P has 51300. At 29.97 fps the frame
// is 39270 / 29.97 = 1310.3, cut to 1310, and the half second 1310 * 29.97 / 2 = 19630.35, cut to
// 19630.
INSTANTIATE_TEST_SUITE_P(Rates, SetFpsTest,
                         testing::Values(FpsCase{IMAGE_MODE_3M_1536P, 30.0f, 1710, 25650},
                                         FpsCase{IMAGE_MODE_2M_1080P, 30.0f, 1309, 19635},
                                         FpsCase{IMAGE_MODE_3M_1296P, 30.0f, 1309, 19635},
                                         FpsCase{IMAGE_MODE_2M_1080P, 25.0f, 1570, 19625},
                                         FpsCase{IMAGE_MODE_2M_1080P, 29.97f, 1310, 19630},
                                         FpsCase{IMAGE_MODE_3M_1296P, 29.97f, 1310, 19630},
                                         FpsCase{IMAGE_MODE_3M_1536P, 1.0f, 51300, 25650},
                                         FpsCase{IMAGE_MODE_2M_1080P, 1.0f, 39270, 19635},
                                         // 51300 / 7.5 = 6840 exactly; 6840 * 7.5 / 2 = 25650.
                                         FpsCase{IMAGE_MODE_3M_1536P, 7.5f, 6840, 25650},
                                         // 39270 / 12.34 = 3182.33; 3182 * 12.34 / 2 = 19632.94.
                                         FpsCase{IMAGE_MODE_2M_1080P, 12.34f, 3182, 19632},
                                         // Rates where arithmetic wider than single precision lands
                                         // elsewhere: a double quotient gives 1962, 2563 and 39268,
                                         // double products 19630 and 25639.
                                         FpsCase{IMAGE_MODE_2M_1080P, 0x1.4014dep+4f, 1963, 19635},
                                         FpsCase{IMAGE_MODE_3M_1536P, 0x1.401ff4p+4f, 2564, 25650},
                                         FpsCase{IMAGE_MODE_2M_1080P, 0x1.0001acp+0f, 39269, 19635},
                                         FpsCase{IMAGE_MODE_2M_1080P, 0x1.40042cp+4f, 1963, 19631},
                                         FpsCase{IMAGE_MODE_3M_1536P, 0x1.401ff6p+4f, 2563,
                                                 25640}));

TEST_F(AeTest, SetFpsInWdrStoresTheFrameLengthInEntryFour) {
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    g_stSnsRegsInfo.astEntries[3].u32Value = 77;  // the second integration time
    // A recognisable value that must survive: in WDR this entry does not belong to the frame rate.
    RecordBytes<AeSensorDefault> record;
    cmos_set_fps(30.0f, record.get());
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[4].u32Value, 1710u);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 77u);
}

TEST_F(AeTest, SetFpsDividesInSinglePrecision) {
    // For every accepted rate the frame length is the single-precision
    // quotient truncated, whatever a wider division would have given.
    gu8SensorImageMode = IMAGE_MODE_2M_1080P;
    RecordBytes<AeSensorDefault> record;
    // Samples the range from 1 to 30 in steps of about 0.0137, some 2100 rates. nextafter keeps
    // the rates from settling on round numbers.
    for (float fps = 1.0f; fps <= 30.0f; fps = std::nextafter(fps, 31.0f) + 0.0137f) {
        cmos_set_fps(fps, record.get());
        // The quotient is stored as a float before it is cut, as the expected lengths depend on
        // single-precision rounding.
        const float quotient = 39270.0f / fps;
        ASSERT_EQ(gu32FrameLines, static_cast<std::uint32_t>(quotient)) << fps;
        // Starts from the frame length already cut. Lengths up to 39270 are exact as floats and
        // halving is exact, so only the product with fps is rounded.
        const float half = static_cast<float>(gu32FrameLines) * fps * 0.5f;
        ASSERT_EQ(record.U32(ae_offset::kHalfSecondLines), static_cast<std::uint32_t>(half)) << fps;
    }
}

struct RefusedFps {
    float fps;
    const char *printed;
};

void PrintTo(const RefusedFps &c, std::ostream *out) {
    *out << c.fps << " fps";
}

class SetFpsRefusalTest : public AeTest, public testing::WithParamInterface<RefusedFps> {};

TEST_P(SetFpsRefusalTest, ChangesNothing) {
    const RefusedFps c = GetParam();
    RecordBytes<AeSensorDefault> record;
    const RecordBytes<AeSensorDefault> untouched;
    // Sets the entry to something no frame rate would store, so a refused call that still wrote it
    // would show in the comparison.
    g_stSnsRegsInfo.astEntries[3].u32Value = 1234;
    const ExposureState before = ExposureState::Take();
    // The record, the globals and the register table must all stay as they were; the message is
    // the only effect, since the callback returns nothing.
    EXPECT_EQ(Printed([&] { cmos_set_fps(c.fps, record.get()); }), c.printed);
    EXPECT_TRUE(ExposureState::Take() == before);
    EXPECT_EQ(Differences(record, untouched), std::vector<std::size_t>{});
}

// The limits 1 and 30 are themselves accepted, so the cases include the nearest floats outside
// them. The one just below 1 is refused although it prints as 1.000000. Comparisons with NaN are
// false, so a range check that looks only for too low or too high would let it pass.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, SetFpsRefusalTest,
    testing::Values(RefusedFps{std::nextafter(30.0f, 31.0f), "Not support Fps: 30.000002\n"},
                    RefusedFps{30.01f, "Not support Fps: 30.010000\n"},
                    RefusedFps{0.99f, "Not support Fps: 0.990000\n"},
                    RefusedFps{std::nextafter(1.0f, 0.0f), "Not support Fps: 1.000000\n"},
                    RefusedFps{0.0f, "Not support Fps: 0.000000\n"},
                    RefusedFps{-25.0f, "Not support Fps: -25.000000\n"},
                    RefusedFps{std::numeric_limits<float>::infinity(), "Not support Fps: inf\n"},
                    RefusedFps{std::numeric_limits<float>::quiet_NaN(), "Not support Fps: nan\n"}));

TEST_F(AeTest, SetFpsInAnImageModeWrittenFromOutsideChangesNothing) {
    // Values outside the three known modes: below them, just above them and the largest the byte
    // can hold.
    for (const std::uint8_t mode : {0, 4, 255}) {
        gu8SensorImageMode = mode;
        RecordBytes<AeSensorDefault> record;
        const RecordBytes<AeSensorDefault> untouched;
        const ExposureState before = ExposureState::Take();
        // The frame rate is not examined: a valid and an invalid one alike.
        for (const float fps : {30.0f, 99.0f}) {
            char expected[96];
            // The rate is part of the message, so the expected text is built for each pair. For
            // mode 4 and 99 fps it ends in "gu8SensorImageMode:4, f32Fps:99.000000".
            std::snprintf(expected, sizeof expected,
                          "Not support! gu8SensorImageMode:%d, f32Fps:%f\n", mode,
                          static_cast<double>(fps));
            EXPECT_EQ(Printed([&] { cmos_set_fps(fps, record.get()); }), expected);
        }
        EXPECT_TRUE(ExposureState::Take() == before);
        EXPECT_EQ(Differences(record, untouched), std::vector<std::size_t>{});
    }
}

// ---------------------------------------------------------------------------
// cmos_set_frame_lines

TEST_F(AeTest, SetFrameLinesChangesTheCurrentLengthOnly) {
    RecordBytes<AeSensorDefault> record;
    EXPECT_EQ(Printed([&] { cmos_set_frame_lines(2000, record.get()); }), "");
    EXPECT_EQ(gu32FrameLines, 2000u);
    // The base length stays at the frame rate's value, so the AE can lengthen a frame for a while
    // without losing the normal length.
    EXPECT_EQ(gu32BaseFrameLines, 1710u);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 2000u);
    RecordBytes<AeSensorDefault> expected;
    expected.PutU32(ae_offset::kFrameLines, 2000);
    // Follows the new frame length with the two-line margin: 2000 - 2.
    expected.PutU32(ae_offset::kIntTimeMax, 1998);
    EXPECT_EQ(Differences(record, expected), std::vector<std::size_t>{});
}

TEST_F(AeTest, SetFrameLinesLimitsTo65535) {
    // 65535 itself passes unchanged; anything larger is cut to it, up to the largest 32-bit
    // request.
    for (const std::uint32_t request : {65535u, 65536u, 70000u, 0xFFFFFFFFu}) {
        RecordBytes<AeSensorDefault> record;
        cmos_set_frame_lines(request, record.get());
        EXPECT_EQ(record.U32(ae_offset::kFrameLines), 65535u) << request;
        EXPECT_EQ(record.U32(ae_offset::kIntTimeMax), 65533u) << request;
        EXPECT_EQ(gu32FrameLines, 65535u) << request;
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 65535u) << request;
        EXPECT_EQ(gu32BaseFrameLines, 1710u) << request;
        // This is the record's 0xFF fill, which shows that the base field was not written.
        EXPECT_EQ(record.U32(ae_offset::kBaseFrameLines), 0xFFFFFFFFu) << request;
    }
    RecordBytes<AeSensorDefault> record;
    // One below the limit is kept as requested.
    cmos_set_frame_lines(65534, record.get());
    EXPECT_EQ(gu32FrameLines, 65534u);
}

TEST_F(AeTest, SetFrameLinesInWdrStoresEntryFour) {
    SetWdr(WDR_MODE_2TO1_HALF_RATE_FRAME);
    RecordBytes<AeSensorDefault> record;
    cmos_set_frame_lines(3000, record.get());
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[4].u32Value, 3000u);
    // In WDR entry 3 is reserved for the second integration time and keeps its 0.
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 0u);
}

TEST_F(AeTest, SetFrameLinesBelowTheMarginWrapsTheIntegrationBound) {
    RecordBytes<AeSensorDefault> record;
    cmos_set_frame_lines(1, record.get());
    EXPECT_EQ(record.U32(ae_offset::kIntTimeMax), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// cmos_update_int_time

TEST_F(AeTest, IntegrationTimeInLinearModeGoesToEntryZero) {
    // Cleared first, so that the 1 expected below must come from the call: in linear mode each
    // update sets the flag again.
    bWdrFirstIntTime = 0;
    EXPECT_EQ(Printed([] { cmos_update_int_time(1000); }), "");
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 1000u);
    EXPECT_EQ(bWdrFirstIntTime, 1u);
    cmos_update_int_time(70000);  // stored unchanged, no limit
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 70000u);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 0u);
}

TEST_F(AeTest, IntegrationTimesInWdrAlternateBetweenTheTwoExposures) {
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    // The host passes the two exposures of a pair one after the other through the same callback.
    // The flag decides which is meant: at 1 the value goes to entry 0 and clears it, at 0 it goes
    // to entry 3 and sets it.
    cmos_update_int_time(111);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 111u);
    EXPECT_EQ(bWdrFirstIntTime, 0u);
    cmos_update_int_time(222);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 222u);
    EXPECT_EQ(bWdrFirstIntTime, 1u);
    cmos_update_int_time(333);
    // The third value begins a new pair and replaces only the first exposure; 222 stays until its
    // own turn.
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 333u);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 222u);
}

TEST_F(AeTest, FirstWdrIntegrationTimeAfterLinearGoesToEntryZero) {
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    // Leaves the flag at 0, so a further WDR update would go to entry 3.
    cmos_update_int_time(1);  // a half pair
    SetWdr(WDR_MODE_NONE);
    // The update in linear mode sets the flag back to 1, so the unfinished pair does not carry
    // over and 3 lands in entry 0.
    cmos_update_int_time(2);
    SetWdr(WDR_MODE_2TO1_HALF_RATE_FRAME);
    cmos_update_int_time(3);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 3u);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 0u);
}

TEST_F(AeTest, ResetAndModeChangesLeaveTheAlternationWhereItIs) {
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    // The first of a pair: it goes to entry 0 and leaves the flag at 0.
    cmos_update_int_time(10);
    sensor_global_init();
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    cmos_update_int_time(20);  // still the second of the pair
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[3].u32Value, 20u);
    // The 10 is gone because the register table was reset, while the flag lives outside the table
    // and kept its place in the pair.
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[0].u32Value, 0u);
}

// ---------------------------------------------------------------------------
// cmos_update_gains and cmos_calc_again

TEST_F(AeTest, GainsStoreTheCodeOfTheIndexAndTheDigitalGainUnchanged) {
    // Indexes 0 to 15 step the code by 1, 16 to 23 by 2 and 24 to 27 by 4, ending at 0x30. The
    // high digit goes up with each doubling of the gain: 0x10 is 2048, 0x20 is 4096 and 0x30 is
    // 8192, where 1024 is the lowest step.
    const std::uint32_t expectedCode[29] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
        0x0F, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x20, 0x24, 0x28, 0x2C, 0x30};
    for (std::uint32_t index = 0; index < 29; ++index) {
        // The digital gain changes along with the index, so a constant stored in its place would
        // be noticed.
        cmos_update_gains(index, 128 + index);
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[1].u32Value, expectedCode[index]) << index;
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[2].u32Value, 128 + index) << index;
    }
}

TEST_F(AeTest, GainIndexAboveTheTableGivesCodeZero) {
    for (const std::uint32_t index : {29u, 30u, 1000u, 0xFFFFFFFFu}) {
        // Preset to a valid code, so the 0 must be written by the call and cannot be left over.
        g_stSnsRegsInfo.astEntries[1].u32Value = 0x30;
        cmos_update_gains(index, 0xABCDEF);
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[1].u32Value, 0u) << index;
        EXPECT_EQ(g_stSnsRegsInfo.astEntries[2].u32Value, 0xABCDEFu) << index;
    }
}

TEST_F(AeTest, GainsTouchOnlyTheirTwoEntries) {
    const ExposureState before = ExposureState::Take();
    EXPECT_EQ(Printed([] { cmos_update_gains(17, 300); }), "");
    ExposureState after = ExposureState::Take();
    EXPECT_EQ(after.table.astEntries[1].u32Value, 0x12u);
    EXPECT_EQ(after.table.astEntries[2].u32Value, 300u);
    // Puts the two entries back to their starting 0, after which the whole snapshot must equal the
    // one taken before.
    after.table.astEntries[1].u32Value = 0;
    after.table.astEntries[2].u32Value = 0;
    EXPECT_TRUE(after == before);
}

struct AgainCase {
    std::uint32_t requested;
    std::uint32_t gain;
    std::uint32_t index;
};

class CalcAgainTest : public AeTest, public testing::WithParamInterface<AgainCase> {};

TEST_P(CalcAgainTest, RoundsDownToAStep) {
    const AgainCase c = GetParam();
    // The argument goes both ways: the callback reads the requested gain from it and writes the
    // chosen step back.
    std::uint32_t gain = c.requested;
    // No valid index, so even the expected index 0 has to be written by the call.
    std::uint32_t index = 0xDEAD;
    EXPECT_EQ(Printed([&] { cmos_calc_again(&gain, &index); }), "");
    EXPECT_EQ(gain, c.gain);
    EXPECT_EQ(index, c.index);
}

// Requests come in pairs around a step: 1053 still gives 1024, while 1054 is the next step itself.
// Anything below 1024 is raised to 1024, the one case that is not rounded down, and anything above
// 8192 is held at index 28.
INSTANTIATE_TEST_SUITE_P(
    Requests, CalcAgainTest,
    testing::Values(AgainCase{0, 1024, 0}, AgainCase{1023, 1024, 0}, AgainCase{1024, 1024, 0},
                    AgainCase{1053, 1024, 0}, AgainCase{1054, 1054, 1}, AgainCase{1500, 1484, 10},
                    AgainCase{1925, 1925, 15}, AgainCase{2047, 1925, 15}, AgainCase{2048, 2048, 16},
                    AgainCase{2180, 2048, 16}, AgainCase{4095, 3645, 23}, AgainCase{4096, 4096, 24},
                    AgainCase{8191, 6553, 27}, AgainCase{8192, 8192, 28},
                    AgainCase{100000, 8192, 28}, AgainCase{0xFFFFFFFF, 8192, 28}));

TEST_F(AeTest, CalcAgainThenUpdateGainsWritesTheStepsCode) {
    std::uint32_t gain = 5000;
    std::uint32_t index = 0;
    cmos_calc_again(&gain, &index);
    // 5000 lies between two steps and falls to 4679, which is index 25 and so code 0x24.
    EXPECT_EQ(gain, 4679u);
    cmos_update_gains(index, 128);
    EXPECT_EQ(g_stSnsRegsInfo.astEntries[1].u32Value, 0x24u);
}

TEST_F(AeTest, CalcAgainChangesNoDriverState) {
    const ExposureState before = ExposureState::Take();
    std::uint32_t gain = 3000;
    std::uint32_t index = 0;
    cmos_calc_again(&gain, &index);
    // The calculation only answers the caller: a gain takes effect through a later
    // cmos_update_gains with the index returned.
    EXPECT_TRUE(ExposureState::Take() == before);
}

// ---------------------------------------------------------------------------
// cmos_get_int_time_max

TEST_F(AeTest, IntTimeMaxInWdrScalesTheFrameByTheRatio) {
    SetWdr(WDR_MODE_2TO1_HALF_RATE_FRAME);
    // The bound is (1710 - 2) * 64 / ratio, so a ratio of 64 stands for equal exposures. 1024
    // gives 109312 / 1024 = 106.75, cut to 106. A ratio of 0 counts as 1, which avoids a division
    // by zero.
    const struct {
        std::uint32_t ratio;
        std::uint32_t bound;
    } cases[] = {{0, 109312}, {1, 109312}, {64, 1708}, {1024, 106}, {0xFFFFFFFF, 0}};
    for (const auto &c : cases) {
        std::uint32_t bound = 0xDEAD;
        EXPECT_EQ(Printed([&] { cmos_get_int_time_max(c.ratio, &bound); }), "");
        EXPECT_EQ(bound, c.bound) << c.ratio;
    }
}

TEST_F(AeTest, IntTimeMaxFollowsTheFrameLengthLastSet) {
    SetWdr(WDR_MODE_2TO1_FULL_RATE_FRAME);
    RecordBytes<AeSensorDefault> record;
    // Changes only the current length and not the base one, so this shows which of the two the
    // bound is computed from.
    cmos_set_frame_lines(65535, record.get());
    std::uint32_t bound = 0;
    cmos_get_int_time_max(64, &bound);
    EXPECT_EQ(bound, 65533u);
    cmos_get_int_time_max(1, &bound);
    EXPECT_EQ(bound, 65533u * 64u);

    gu8SensorImageMode = IMAGE_MODE_2M_1080P;
    cmos_set_fps(30.0f, record.get());
    cmos_get_int_time_max(128, &bound);
    // 1307 * 64 / 128 = 653.5, cut to 653.
    EXPECT_EQ(bound, (1309u - 2u) / 2u);
}

TEST_F(AeTest, IntTimeMaxInLinearModeLeavesTheResultAlone) {
    // In linear mode nothing is written, so a caller must not rely on the result without setting
    // it first.
    std::uint32_t bound = 0xDEAD;
    EXPECT_EQ(Printed([&] { cmos_get_int_time_max(64, &bound); }), "");
    EXPECT_EQ(bound, 0xDEADu);
}

TEST_F(AeTest, IntTimeMaxWithNullPointerPrintsInEveryMode) {
    // Linear mode would write no result anyway, yet the message appears there too: the pointer is
    // examined before the mode.
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME}) {
        SetWdr(mode);
        const ExposureState before = ExposureState::Take();
        EXPECT_EQ(Printed([] { cmos_get_int_time_max(64, nullptr); }),
                  "null pointer when get ae sensor IntTimeMax value!\n");
        EXPECT_TRUE(ExposureState::Take() == before);
    }
}

}  // namespace
}  // namespace ar0330::test

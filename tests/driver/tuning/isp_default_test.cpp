// SPDX-License-Identifier: MIT
// cmos_get_isp_default and cmos_get_isp_black_level, checked byte by byte in
// a caller's buffer that holds 0xFF before each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver_fixture.h"
#include "record_bytes.h"

namespace ar0330::test {
namespace {

using IspBytes = RecordBytes<IspCmosDefault>;

// Offsets in IspCmosDefault.
constexpr std::size_t kRowTable = 36;
// The word at 36 and seven rows of 16 bytes take 4 + 112 = 116 bytes, so this block begins at 152.
// It holds a word and two curves of 128 bytes, and 152 + 4 + 256 = 412 is the next offset.
constexpr std::size_t kByteCurves = 152;
constexpr std::size_t kBlock24 = 412;
// Runs up to the tone curve: 1020 - 436 = 584 bytes, zero in the linear set and filled in the WDR
// set.
constexpr std::size_t kWdrCurves = 436;
constexpr std::size_t kToneCurve = 1020;
// The tone curve's word and points end at 1538, and two zero bytes lead up to this offset. The
// zeros then run for 800 bytes to 2340.
constexpr std::size_t kZeroArea = 1540;
constexpr std::size_t kBlock8 = 2340;
constexpr std::size_t kWidthLimit = 2348;
constexpr std::size_t kHeightLimit = 2352;

class IspDefaultTest : public DriverTest {
  protected:
    // The record as the driver writes it with genSensorMode set to `mode`.
    static IspBytes Fetch(std::uint32_t mode) {
        // Written directly, so values that cmos_set_wdr_mode would refuse can be tried as well.
        // The variable keeps the value after the return, and a later direct call in the same test
        // sees the mode of the last Fetch.
        genSensorMode = mode;
        IspBytes record;
        // A fatal ASSERT needs a function that returns void, so a failure here is recorded and the
        // record is still returned.
        EXPECT_EQ(cmos_get_isp_default(record.get()), 0);
        return record;
    }
};

TEST_F(IspDefaultTest, NullPointerPrintsOnceAndFails) {
    // Starts at 0, so the -1 expected below can only come from the call inside the lambda.
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_get_isp_default(nullptr); }),
              "null pointer when get isp default value!\n");
    EXPECT_EQ(result, -1);
}

TEST_F(IspDefaultTest, PrintsNothingOnSuccess) {
    IspBytes record;
    EXPECT_EQ(Printed([&] { EXPECT_EQ(cmos_get_isp_default(record.get()), 0); }), "");
}

TEST_F(IspDefaultTest, LeadingWordsFollowTheWdrMode) {
    // Word i lies at offset 4 * i, so the ninth ends at 36, where the row table begins. Words 1, 7
    // and 8 agree in both sets; the other six are the single words listed as differing in
    // SetsDifferOnlyWhereThePartSays.
    const std::uint32_t linear[9] = {0, 0, 1279, 48, 0, 4, 1, 20, 200};
    const std::uint32_t wdr[9] = {1, 0, 4095, 56, 192, 10, 4, 20, 200};
    const IspBytes l = Fetch(WDR_MODE_NONE);
    const IspBytes w = Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(l.U32(4 * i), linear[i]) << "offset " << 4 * i;
        EXPECT_EQ(w.U32(4 * i), wdr[i]) << "offset " << 4 * i;
    }
    // The same word as index 2 above, in hexadecimal: 1279 is 0x4FF and 4095 is 0xFFF.
    EXPECT_EQ(l.U32(8), 0x4FFu);
    EXPECT_EQ(w.U32(8), 0xFFFu);
}

TEST_F(IspDefaultTest, EveryCopiedBlockBeginsWithTheWordOne) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_FULL_RATE_FRAME}) {
        const IspBytes record = Fetch(mode);
        // The block of WDR curves is left out of this list because its first word is 0 in the
        // linear set; it gets its own check after the loop.
        for (const std::size_t block : {kRowTable, kByteCurves, kBlock24, kToneCurve, kBlock8}) {
            EXPECT_EQ(record.U8s(block, 4), (std::vector<std::uint8_t>{1, 0, 0, 0}))
                << "mode " << mode << ", block at " << block;
        }
    }
    EXPECT_EQ(Fetch(WDR_MODE_2TO1_FULL_RATE_FRAME).U32(kWdrCurves), 1u);
}

TEST_F(IspDefaultTest, RowsOfEachSetHoldTheirPoints) {
    // Row 0 stays empty here because it differs between the sets. It is compared on its own below,
    // and the loop over the shared rows starts at 1.
    const std::vector<std::uint8_t> rows[7] = {
        {},
        {106, 106, 104, 96, 88, 80, 64, 48, 32, 16, 16, 16, 16, 16, 16, 16},
        {8, 10, 12, 16, 22, 27, 34, 40, 42, 58, 58, 58, 58, 58, 58, 58},
        {80, 80, 78, 73, 69, 69, 64, 58, 48, 32, 32, 32, 32, 32, 32, 32},
        {0, 10, 18, 26, 32, 40, 48, 50, 52, 56, 56, 56, 56, 56, 56, 56},
        {85, 85, 85, 85, 85, 85, 55, 55, 55, 53, 53, 53, 53, 53, 53, 53},
        {134, 134, 132, 122, 96, 80, 64, 48, 32, 16, 16, 16, 16, 16, 16, 16},
    };
    const IspBytes l = Fetch(WDR_MODE_NONE);
    const IspBytes w = Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME);
    EXPECT_EQ(l.U8s(kRowTable + 4, 16),
              (std::vector<std::uint8_t>{60, 60, 58, 54, 50, 48, 42, 38, 34, 32, 32, 32, 32, 32, 32,
                                         32}));
    EXPECT_EQ(w.U8s(kRowTable + 4, 16),
              (std::vector<std::uint8_t>{64, 64, 62, 58, 53, 50, 46, 40, 36, 32, 30, 24, 22, 18, 18,
                                         18}));
    for (std::size_t r = 1; r < 7; ++r) {
        // Row r starts at 40 + 16 * r: row 1 at 56, and row 6 at 136, so that it ends at 152 where
        // the next block begins.
        EXPECT_EQ(l.U8s(kRowTable + 4 + 16 * r, 16), rows[r]) << "row " << r;
        EXPECT_EQ(w.U8s(kRowTable + 4 + 16 * r, 16), rows[r]) << "row " << r;
    }
}

TEST_F(IspDefaultTest, RowsFollowTheirDirectionAndEndConstant) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME}) {
        const IspBytes record = Fetch(mode);
        for (std::size_t r = 0; r < 7; ++r) {
            const std::vector<std::uint8_t> row = record.U8s(kRowTable + 4 + 16 * r, 16);
            const bool rising = r == 2 || r == 4;
            // Rows reach their end value by column 9, except row 0 of the WDR set, which goes on
            // 32, 30, 24, 22, 18 from column 9 and is constant from column 13.
            const std::size_t constantFrom = (r == 0 && mode != WDR_MODE_NONE) ? 13 : 9;
            for (std::size_t c = 1; c < 16; ++c) {
                if (rising) {
                    // Equal neighbours are allowed, since the constant end of a row, and in
                    // several rows the first two points, repeat a value.
                    EXPECT_GE(row[c], row[c - 1])
                        << "mode " << mode << " row " << r << " col " << c;
                } else {
                    EXPECT_LE(row[c], row[c - 1])
                        << "mode " << mode << " row " << r << " col " << c;
                }
                if (c > constantFrom) {
                    EXPECT_EQ(row[c], row[constantFrom]) << "mode " << mode << " row " << r;
                }
            }
            // Shows that 13 is the first constant column and not merely a late one: column 12
            // holds 22 and column 13 holds 18.
            if (constantFrom == 13) {
                EXPECT_NE(row[12], row[13]);
            }
        }
    }
}

TEST_F(IspDefaultTest, TwentyFourByteBlockDiffersBetweenTheSetsOnlyInBytesFourToSeven) {
    EXPECT_EQ(Fetch(WDR_MODE_NONE).U8s(kBlock24, 24),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0xAC, 0xAA, 0xA8, 0xA0,
                                         0x5D, 0xA0, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xB3, 0x01}));
    EXPECT_EQ(Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME).U8s(kBlock24, 24),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0xDC, 0xC8, 0xB9, 0xA8,
                                         0x5D, 0xA0, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xB3, 0x01}));
}

TEST_F(IspDefaultTest, TwentyFourByteBlockBytesFourToSevenFall) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME}) {
        const std::vector<std::uint8_t> bytes = Fetch(mode).U8s(kBlock24 + 4, 4);
        for (std::size_t i = 1; i < 4; ++i) {
            // Strictly falling, unlike the rows above: 172, 170, 168, 160 in the linear set and
            // 220, 200, 185, 168 in the WDR set.
            EXPECT_LT(bytes[i], bytes[i - 1]) << "mode " << mode;
        }
    }
}

TEST_F(IspDefaultTest, EightByteBlockAndSizeLimitsAreTheSameInEveryMode) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_FULL_RATE_FRAME}) {
        const IspBytes record = Fetch(mode);
        EXPECT_EQ(record.U8s(kBlock8, 8),
                  (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0xC0, 0x7F, 0x06, 0x00}));
        EXPECT_EQ(record.U32(kWidthLimit), 2304u);
        EXPECT_EQ(record.U32(kHeightLimit), 1536u);
    }
}

TEST_F(IspDefaultTest, SizeLimitsDoNotFollowTheImageMode) {
    const IspBytes before = Fetch(WDR_MODE_NONE);
    ImageModeRequest request = {1920, 1080, 30.0f};
    ASSERT_EQ(cmos_set_image_mode(&request), 0);
    // Without a confirmed change of image mode, the comparison below would prove nothing.
    ASSERT_EQ(gu8SensorImageMode, IMAGE_MODE_2M_1080P);
    EXPECT_TRUE(Same(Fetch(WDR_MODE_NONE), before));
}

// The limits are the largest width and height that image-mode selection
// accepts, whichever mode covers them.
TEST_F(IspDefaultTest, SizeLimitsAreTheLargestAcceptedRequest) {
    const IspBytes record = Fetch(WDR_MODE_NONE);
    const auto width = static_cast<std::uint16_t>(record.U32(kWidthLimit));
    const auto height = static_cast<std::uint16_t>(record.U32(kHeightLimit));
    const auto accepts = [](std::uint16_t w, std::uint16_t h) {
        ImageModeRequest request = {w, h, 30.0f};
        std::int32_t result = 0;
        // A refused request may print, so the output is captured and dropped; just the result
        // counts here.
        Printed([&] { result = cmos_set_image_mode(&request); });
        return result == 0;
    };
    // The other side is 1, so that one limit is tested at a time. The two limits come from
    // different modes: 2304 is accepted with a height of 1 and 1536 with a width of 1, while one
    // more in either direction fits no mode.
    EXPECT_TRUE(accepts(width, 1));
    EXPECT_FALSE(accepts(static_cast<std::uint16_t>(width + 1), 1));
    EXPECT_TRUE(accepts(1, height));
    EXPECT_FALSE(accepts(1, static_cast<std::uint16_t>(height + 1)));
}

TEST_F(IspDefaultTest, ReservedAreasAreZeroInEveryMode) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME}) {
        const IspBytes record = Fetch(mode);
        EXPECT_TRUE(record.All(1538, 1540, 0)) << "mode " << mode;
        // The end of the range is exclusive: the byte at 2340 is the 1 that opens the next block.
        EXPECT_TRUE(record.All(kZeroArea, kBlock8, 0)) << "mode " << mode;
    }
}

TEST_F(IspDefaultTest, EveryByteIsWritten) {
    for (const std::uint32_t mode : {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME}) {
        genSensorMode = mode;
        IspBytes ones;
        IspBytes zeros;
        // Two different fills reveal a skipped byte: it would stay 0xFF in one record and 0 in the
        // other. With a single fill, a skipped byte could pass for a written one of the same
        // value.
        std::memset(zeros.get(), 0, IspBytes::size());
        ASSERT_EQ(cmos_get_isp_default(ones.get()), 0);
        ASSERT_EQ(cmos_get_isp_default(zeros.get()), 0);
        EXPECT_TRUE(Same(ones, zeros)) << "mode " << mode;
    }
}

TEST_F(IspDefaultTest, LinearSetLeavesTheWdrCurvesZero) {
    const IspBytes record = Fetch(WDR_MODE_NONE);
    EXPECT_EQ(record.U32(kWdrCurves), 0u);
    // Covers the leading word again and the 580 bytes after it. A linear call has to write these
    // zeros, as the buffer holds 0xFF beforehand.
    EXPECT_TRUE(record.All(kWdrCurves, kToneCurve, 0));
}

TEST_F(IspDefaultTest, BothWdrModesGiveTheSameRecord) {
    EXPECT_TRUE(Same(Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME), Fetch(WDR_MODE_2TO1_FULL_RATE_FRAME)));
}

TEST_F(IspDefaultTest, EveryOtherModeValueGivesTheLinearRecord) {
    const IspBytes linear = Fetch(WDR_MODE_NONE);
    // The last two values have the top bit set, so a comparison that dropped high bits or tested a
    // sign could pick the wrong set.
    for (const std::uint32_t mode : {1u, 2u, 5u, 0x80000003u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(Same(Fetch(mode), linear)) << "mode " << mode;
    }
    // Guards the loop above: if both sets were equal, its comparisons would pass whatever the mode
    // selected.
    EXPECT_FALSE(Same(Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME), linear));
}

TEST_F(IspDefaultTest, FollowsTheWdrModeSelectedAtTheTimeOfTheCall) {
    const IspBytes linear = Fetch(WDR_MODE_NONE);
    const IspBytes wdr = Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME);
    // One buffer serves the three calls below, so a byte left over from the set written before
    // would break the comparison.
    IspBytes record;
    Printed([] { cmos_set_wdr_mode(WDR_MODE_2TO1_FULL_RATE_FRAME); });
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    EXPECT_TRUE(Same(record, wdr));
    Printed([] { cmos_set_wdr_mode(WDR_MODE_NONE); });
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    EXPECT_TRUE(Same(record, linear));
    Printed([] { cmos_set_wdr_mode(7); });  // refused: stays linear
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    EXPECT_TRUE(Same(record, linear));
}

TEST_F(IspDefaultTest, LinearCallAfterWdrCallLeavesNoTrace) {
    const IspBytes linear = Fetch(WDR_MODE_NONE);
    IspBytes record;
    genSensorMode = WDR_MODE_2TO1_HALF_RATE_FRAME;
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    genSensorMode = WDR_MODE_NONE;
    // Writes over the WDR record in the same buffer. If the linear path skipped the WDR curves
    // instead of zeroing them, the old curve bytes would remain and the records would differ.
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    EXPECT_TRUE(Same(record, linear));
}

TEST_F(IspDefaultTest, SetsDifferOnlyWhereThePartSays) {
    struct Area {
        std::size_t begin;
        std::size_t end;
        const char *what;
    };
    // Ranges include begin and exclude end. Rows 1 to 6, the byte curves' leading word and the
    // size limits are absent because they are equal in both sets.
    const Area differing[] = {
        {0, 4, "word 0"},          {8, 12, "word 8"},
        {12, 16, "word 12"},       {16, 20, "word 16"},
        {20, 24, "word 20"},       {24, 28, "word 24"},
        {40, 56, "row 0"},         {156, 284, "curve A"},
        {284, 412, "curve B"},     {416, 420, "block24 bytes 4 to 7"},
        {436, 1020, "WDR curves"}, {1024, 1538, "tone curve points"},
    };
    const IspBytes linear = Fetch(WDR_MODE_NONE);
    const IspBytes wdr = Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME);
    const std::vector<std::size_t> offsets = Differences(linear, wdr);
    // First direction: a differing byte has to lie in a listed area.
    for (const std::size_t offset : offsets) {
        bool listed = false;
        for (const Area &area : differing) {
            listed = listed || (offset >= area.begin && offset < area.end);
        }
        EXPECT_TRUE(listed) << "byte " << offset << " differs";
    }
    // Second direction: one differing byte is enough for an area. Word 8, for example, changes
    // from 0x4FF to 0xFFF, which alters just the byte at offset 9.
    for (const Area &area : differing) {
        bool differs = false;
        for (const std::size_t offset : offsets) {
            differs = differs || (offset >= area.begin && offset < area.end);
        }
        EXPECT_TRUE(differs) << area.what << " is the same in both sets";
    }
}

// ---------------------------------------------------------------------------
// Black level

struct BlackLevelBuffer {
    IspBlackLevel level;
    std::uint8_t beyond[4];
};
// Ties the record to 12 bytes, with the four guard bytes directly behind it at offset 12; the byte
// comparisons below depend on that layout.
static_assert(sizeof(BlackLevelBuffer) == 16);

class BlackLevelTest : public DriverTest {};

TEST_F(BlackLevelTest, WritesTwelveBytesAndNothingBeyond) {
    RecordBytes<BlackLevelBuffer> buffer;
    EXPECT_EQ(Printed([&] { EXPECT_EQ(cmos_get_isp_black_level(&buffer.get()->level), 0); }), "");
    // 168 is 0xA8, stored low byte first in four 16-bit values after a zero word. The last four
    // bytes keep the 0xFF fill, which shows that the write stops at 12.
    EXPECT_EQ(buffer.U8s(0, 16),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0xA8, 0x00, 0xA8, 0x00, 0xA8, 0x00,
                                         0xA8, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer.U16(4 + 2 * i), 168);
    }
}

TEST_F(BlackLevelTest, SameInEveryImageModeAndWdrMode) {
    RecordBytes<BlackLevelBuffer> first;
    ASSERT_EQ(cmos_get_isp_black_level(&first.get()->level), 0);
    for (const std::uint8_t image :
         {IMAGE_MODE_2M_1080P, IMAGE_MODE_3M_1536P, IMAGE_MODE_3M_1296P}) {
        for (const std::uint32_t wdr :
             {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME, WDR_MODE_2TO1_FULL_RATE_FRAME}) {
            // Both variables are set directly, so the nine combinations do not depend on what the
            // selection functions accept.
            gu8SensorImageMode = image;
            genSensorMode = wdr;
            RecordBytes<BlackLevelBuffer> buffer;
            ASSERT_EQ(cmos_get_isp_black_level(&buffer.get()->level), 0);
            // The image mode is an 8-bit value and would print as a character without the
            // conversion to int.
            EXPECT_TRUE(Same(buffer, first)) << "image mode " << int{image} << ", WDR mode " << wdr;
        }
    }
}

TEST_F(BlackLevelTest, NullPointerPrintsOnceAndFails) {
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_get_isp_black_level(nullptr); }),
              "null pointer when get isp black level value!\n");
    EXPECT_EQ(result, -1);
}

}  // namespace
}  // namespace ar0330::test

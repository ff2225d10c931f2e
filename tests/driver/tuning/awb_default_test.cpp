// SPDX-License-Identifier: MIT
// cmos_get_awb_default, checked byte by byte in a caller's buffer that holds
// 0xFF before each call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver_fixture.h"
#include "record_bytes.h"
#include "tuning/awb.h"

namespace ar0330::test {
namespace {

using AwbBytes = RecordBytes<AwbSensorDefault>;

// Byte offsets in AwbSensorDefault. The table is a 4-byte word and 16 one-byte entries, 36 + 4 +
// 16 = 56, so it ends where the color matrices begin.
constexpr std::size_t kTable16 = 36;
constexpr std::size_t kColorMatrix = 56;
// A 2-byte temperature and nine 2-byte words, 2 + 9 * 2 = 20; entry 2 therefore starts at 56 + 2 *
// 20 = 96.
constexpr std::size_t kMatrixEntry = 20;

class AwbDefaultTest : public DriverTest {
  protected:
    // Sets the global mode before the call and leaves it set afterwards, so a test that needs
    // another mode must fetch again. The check is an EXPECT because ASSERT returns without a value
    // and cannot be used in a function that returns a record.
    static AwbBytes Fetch(std::uint32_t mode) {
        genSensorMode = mode;
        AwbBytes record;
        EXPECT_EQ(cmos_get_awb_default(record.get()), 0);
        return record;
    }

    // Element e of matrix entry `entry`, read as sign and magnitude.
    static int Element(const AwbBytes &record, std::size_t entry, std::size_t e) {
        // The elements run row by row, e = 3 * row + col, and the first 2 skips the temperature.
        // Bit 15 is the sign and the other 15 bits are the magnitude: entry 0, element 1 is at 56
        // + 2 + 2 = 60 and holds 0x809B, which gives -155.
        const std::uint16_t word = record.U16(kColorMatrix + kMatrixEntry * entry + 2 + 2 * e);
        const int magnitude = word & 0x7FFF;
        return (word & 0x8000) != 0 ? -magnitude : magnitude;
    }
};

TEST_F(AwbDefaultTest, NullPointerPrintsOnceAndFails) {
    std::int32_t result = 0;
    EXPECT_EQ(Printed([&] { result = cmos_get_awb_default(nullptr); }),
              "null pointer when get awb default value!\n");
    EXPECT_EQ(result, -1);
}

TEST_F(AwbDefaultTest, TheAwbTableReachesTheSameRecord) {
    AwbExpFunction table{};
    ASSERT_EQ(cmos_init_awb_exp_function(&table), 0);
    // An ASSERT, because the pointer is called right below and a null one would crash the whole
    // test program.
    ASSERT_NE(table.pfn_cmos_get_awb_default, nullptr);
    AwbBytes through;
    EXPECT_EQ(Printed([&] { EXPECT_EQ(table.pfn_cmos_get_awb_default(through.get()), 0); }), "");
    // Comparing the bytes with those of a direct call ties the table's entry to the same data
    // without comparing function addresses.
    EXPECT_TRUE(Same(through, Fetch(WDR_MODE_NONE)));
}

TEST_F(AwbDefaultTest, HoldsTheReferenceTemperatureAndGainsThenTwoZeroBytes) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    EXPECT_EQ(record.U16(0), 5000);
    EXPECT_EQ(record.U16(2), 384);
    EXPECT_EQ(record.U16(4), 256);
    EXPECT_EQ(record.U16(6), 256);
    EXPECT_EQ(record.U16(8), 458);
    // These two bytes fill the gap up to offset 12, where the 4-byte parameters start. The buffer
    // held 0xFF, so reading zero proves that the driver wrote them.
    EXPECT_EQ(record.U8(10), 0);
    EXPECT_EQ(record.U8(11), 0);
}

TEST_F(AwbDefaultTest, HoldsTheSixSignedParametersInTwosComplement) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    const std::int32_t expected[6] = {37, 107, -111, 200420, 128, -148673};
    // Six 4-byte values from offset 12 end at 36, exactly where the sixteen-point table starts.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(record.S32(12 + 4 * i), expected[i]) << "offset " << 12 + 4 * i;
    }
    // The negative parameters again as raw words: -111 is 2^32 - 111 = 0xFFFFFF91. This pins the
    // encoding, which differs from the sign and magnitude used by the color matrices.
    EXPECT_EQ(record.U32(20), 0xFFFFFF91u);
    EXPECT_EQ(record.U32(32), 0xFFFDBB3Fu);
}

TEST_F(AwbDefaultTest, HoldsTheFallingSixteenPointTableEndingFlatAt56) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    EXPECT_EQ(record.U32(kTable16), 1u);
    const std::vector<std::uint8_t> values = record.U8s(kTable16 + 4, 16);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{128, 128, 126, 114, 104, 96, 88, 80, 72, 64, 56,
                                                 56, 56, 56, 56, 56}));
    for (std::size_t i = 1; i < 16; ++i) {
        // Equal neighbours are allowed, as in the leading 128, 128 and in the flat end from entry
        // 10 on.
        EXPECT_LE(values[i], values[i - 1]) << "entry " << i;
        if (i >= 10) {
            EXPECT_EQ(values[i], 56) << "entry " << i;
        }
    }
}

TEST_F(AwbDefaultTest, HoldsEachColorMatrixAsItsTemperatureAndNineWords) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    const std::uint16_t temps[3] = {6315, 3810, 2650};
    // The raw words are compared without Element, so a mistake in the decoding helper cannot hide
    // a wrong word in the record.
    const std::vector<std::uint16_t> words[3] = {
        {0x01C6, 0x809B, 0x802B, 0x8035, 0x014F, 0x801A, 0x8002, 0x809D, 0x019F},
        {0x01D6, 0x80AF, 0x8027, 0x803E, 0x012E, 0x0010, 0x8004, 0x80C8, 0x01CC},
        {0x01C8, 0x8076, 0x8052, 0x8048, 0x0154, 0x800C, 0x8036, 0x8101, 0x0237},
    };
    for (std::size_t entry = 0; entry < 3; ++entry) {
        const std::size_t offset = kColorMatrix + kMatrixEntry * entry;
        EXPECT_EQ(record.U16(offset), temps[entry]) << "entry " << entry;
        std::vector<std::uint16_t> stored;
        for (std::size_t e = 0; e < 9; ++e) {
            stored.push_back(record.U16(offset + 2 + 2 * e));
        }
        EXPECT_EQ(stored, words[entry]) << "entry " << entry;
    }
}

TEST_F(AwbDefaultTest, ColorMatrixWordsDecodeAsSignMagnitude) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    // The words of the previous test after decoding, so this checks the sign and magnitude reading
    // itself: 0x0237 is 567 and 0x8101 is -257.
    const std::vector<int> values[3] = {
        {454, -155, -43, -53, 335, -26, -2, -157, 415},
        {470, -175, -39, -62, 302, 16, -4, -200, 460},
        {456, -118, -82, -72, 340, -12, -54, -257, 567},
    };
    for (std::size_t entry = 0; entry < 3; ++entry) {
        std::vector<int> decoded;
        for (std::size_t e = 0; e < 9; ++e) {
            decoded.push_back(Element(record, entry, e));
        }
        EXPECT_EQ(decoded, values[entry]) << "entry " << entry;
    }
}

TEST_F(AwbDefaultTest, RowsSumTo256InSignMagnitudeOnly) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    for (std::size_t entry = 0; entry < 3; ++entry) {
        for (std::size_t row = 0; row < 3; ++row) {
            int sum = 0;
            int twosComplementSum = 0;
            for (std::size_t col = 0; col < 3; ++col) {
                sum += Element(record, entry, 3 * row + col);
                const std::uint16_t word =
                    record.U16(kColorMatrix + kMatrixEntry * entry + 2 + 2 * (3 * row + col));
                // The wrong reading, on purpose. For entry 0, row 0, sign and magnitude gives 454
                // - 155 - 43 = 256, while two's complement gives 454 - 32613 - 32725 = -64884.
                twosComplementSum += word < 0x8000 ? word : word - 0x10000;
            }
            EXPECT_EQ(sum, 256) << "entry " << entry << " row " << row;
            // Each row has at least one word with bit 15 set, so the wrong reading misses 256 in
            // all nine rows.
            EXPECT_NE(twosComplementSum, 256) << "entry " << entry << " row " << row;
        }
    }
}

TEST_F(AwbDefaultTest, OnlyTheDiagonalAmplifies) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    int positiveOffDiagonal = 0;
    for (std::size_t entry = 0; entry < 3; ++entry) {
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t col = 0; col < 3; ++col) {
                const int value = Element(record, entry, 3 * row + col);
                // Checked in both directions: each diagonal element is above 256, the smallest
                // being 302, and no element off the diagonal is.
                EXPECT_EQ(value > 256, row == col)
                    << "entry " << entry << " row " << row << " col " << col;
                if (row != col && value > 0) {
                    ++positiveOffDiagonal;
                    EXPECT_EQ(entry, 1u);
                    EXPECT_EQ(row, 1u);
                    EXPECT_EQ(col, 2u);
                    EXPECT_EQ(value, 16);
                }
            }
        }
    }
    // The checks inside the loop would also pass if no such element existed; the count makes sure
    // the single one, 16 in the middle row of entry 1, was met.
    EXPECT_EQ(positiveOffDiagonal, 1);
}

TEST_F(AwbDefaultTest, ColorTemperaturesFall) {
    const AwbBytes record = Fetch(WDR_MODE_NONE);
    // Strictly falling, 6315 then 3810 then 2650, so no two matrices share a temperature.
    EXPECT_GT(record.U16(kColorMatrix), record.U16(kColorMatrix + kMatrixEntry));
    EXPECT_GT(record.U16(kColorMatrix + kMatrixEntry), record.U16(kColorMatrix + 2 * kMatrixEntry));
}

TEST_F(AwbDefaultTest, SameRecordInEveryMode) {
    const AwbBytes linear = Fetch(WDR_MODE_NONE);
    // 1, 5 and 0xFFFFFFFF are numbers that cmos_set_wdr_mode refuses. Fetch writes them straight
    // into genSensorMode, which shows that the record does not depend on the mode even then.
    const std::uint32_t modes[] = {WDR_MODE_2TO1_HALF_RATE_FRAME, WDR_MODE_2TO1_FULL_RATE_FRAME, 1,
                                   5, 0xFFFFFFFF};
    for (const std::uint32_t mode : modes) {
        EXPECT_TRUE(Same(Fetch(mode), linear)) << "mode " << mode;
    }
    gu8SensorImageMode = IMAGE_MODE_3M_1296P;
    EXPECT_TRUE(Same(Fetch(WDR_MODE_NONE), linear));
}

TEST_F(AwbDefaultTest, EveryByteIsWritten) {
    // Two calls over buffers that start different end the same.
    AwbBytes ones;
    AwbBytes zeros;
    // The other buffer starts at 0xFF, so a byte the driver skipped would stay 0xFF in one record
    // and 0 in the other, and the comparison would fail.
    std::memset(zeros.get(), 0, sizeof(AwbSensorDefault));
    ASSERT_EQ(cmos_get_awb_default(ones.get()), 0);
    ASSERT_EQ(cmos_get_awb_default(zeros.get()), 0);
    EXPECT_TRUE(Same(ones, zeros));
}

}  // namespace
}  // namespace ar0330::test

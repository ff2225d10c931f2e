// SPDX-License-Identifier: MIT
// The curves of IspCmosDefault, read from the record the driver fills: the
// tuning points, and every property the points in between must keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver_fixture.h"
#include "record_bytes.h"

namespace ar0330::test {
namespace {

using Points = std::vector<long>;

// Byte offsets in IspCmosDefault. Curve A has 128 one-byte points and ends at 284, where curve B
// starts; the short curve has 33 two-byte points and ends at 440 + 66 = 506, where the long curve
// starts. The long curve's 257 points end at 1020, four bytes before the tone curve.
constexpr std::size_t kCurveA = 156;
constexpr std::size_t kCurveB = 284;
constexpr std::size_t kShortCurve = 440;
constexpr std::size_t kLongCurve = 506;
constexpr std::size_t kToneCurve = 1024;

// Step i leads from point i to point i + 1, so a curve of 257 points has steps 0 to 255 and a
// larger i would read past the end.
long Step(const Points &p, std::size_t i) {
    return p[i + 1] - p[i];
}

// Points first, first + stride, ... of p hold the listed values.
void ExpectPoints(const Points &p, std::size_t first, std::size_t stride,
                  const std::vector<long> &listed, const char *what) {
    for (std::size_t j = 0; j < listed.size(); ++j) {
        EXPECT_EQ(p[first + j * stride], listed[j]) << what << ", point " << first + j * stride;
    }
}

// Steps from point `first` to point `last`, each compared with the previous.
void ExpectStepsChangeWithin(const Points &p, std::size_t first, std::size_t last, long lo, long hi,
                             const char *what) {
    // Starts one step late because the first step has no predecessor inside the range. For 38 to
    // 150 the first comparison is step 39 with step 38 and the last is step 149 with step 148, so
    // steps outside the range never take part.
    for (std::size_t i = first + 1; i < last; ++i) {
        const long change = Step(p, i) - Step(p, i - 1);
        EXPECT_GE(change, lo) << what << ", step " << i << " after " << Step(p, i - 1);
        EXPECT_LE(change, hi) << what << ", step " << i << " after " << Step(p, i - 1);
    }
}

void ExpectStepsWithin(const Points &p, std::size_t first, std::size_t last, long lo, long hi,
                       const char *what) {
    // Step last - 1 is the final one and ends at point last, so 240 to 256 covers 16 steps.
    for (std::size_t i = first; i < last; ++i) {
        EXPECT_GE(Step(p, i), lo) << what << ", step " << i;
        EXPECT_LE(Step(p, i), hi) << what << ", step " << i;
    }
}

// A curve that rises ever more slowly, held to integers: over two neighbouring
// stretches of equal length, the later one rises at most one more.
void ExpectRisesEverMoreSlowly(const Points &p, std::size_t first, std::size_t last,
                               const char *what) {
    // Rounding a slowing curve to whole numbers can make the later of two stretches rise one more
    // than the earlier, hence the allowance of 1. Trying every length w keeps that allowance from
    // adding up: steps 0, 1, 2, 3 pass for w = 1, but for w = 2 the stretches rise 1 and then 5,
    // which fails.
    for (std::size_t w = 1; 2 * w <= last - first; ++w) {
        for (std::size_t i = first; i + 2 * w <= last; ++i) {
            EXPECT_LE(p[i + 2 * w] - p[i + w], p[i + w] - p[i] + 1)
                << what << ", stretches of " << w << " from " << i;
        }
    }
}

class IspCurvesTest : public DriverTest {
  protected:
    // The driver picks the linear or the WDR set from the global genSensorMode, so the mode must
    // be stored before the call. The record returned is the test's own copy and keeps its values
    // when another mode is fetched later.
    static RecordBytes<IspCmosDefault> Fetch(std::uint32_t mode) {
        genSensorMode = mode;
        RecordBytes<IspCmosDefault> record;
        EXPECT_EQ(cmos_get_isp_default(record.get()), 0);
        return record;
    }
    static RecordBytes<IspCmosDefault> Linear() { return Fetch(WDR_MODE_NONE); }
    static RecordBytes<IspCmosDefault> Wdr() { return Fetch(WDR_MODE_2TO1_HALF_RATE_FRAME); }
};

// ---------------------------------------------------------------------------
// Byte curves

// Curve B of each set: its first points, every sixteenth point, and the flat
// top it reaches at `flatFrom`.
struct CurveBCase {
    const char *what;
    std::uint32_t mode;
    std::vector<long> firstPoints;
    std::vector<long> everySixteenth;
    std::size_t flatFrom;
    long top;
};

TEST_F(IspCurvesTest, CurveBOfEachSetRisesEverMoreSlowlyToItsFlatTop) {
    const CurveBCase cases[] = {
        {"linear B",
         WDR_MODE_NONE,
         {0, 11, 18, 23, 26, 28, 30, 32},
         {0, 41, 49, 54, 57, 60, 62, 64},
         122,
         65},
        {"WDR B",
         WDR_MODE_2TO1_HALF_RATE_FRAME,
         {3, 12, 17, 21, 23, 26, 27, 29},
         {3, 38, 45, 50, 53, 56, 58, 59},
         114,
         60},
    };
    for (const CurveBCase &c : cases) {
        const Points b = Fetch(c.mode).U8Points(kCurveB, 128);
        ExpectPoints(b, 0, 1, c.firstPoints, c.what);
        // Eight values at a stride of 16 reach point 112; the flat top checked below covers the
        // end of the curve.
        ExpectPoints(b, 0, 16, c.everySixteenth, c.what);
        // Makes flatFrom the exact first point at the top, not just some point on the flat part.
        EXPECT_LT(b[c.flatFrom - 1], c.top) << c.what;
        for (std::size_t i = c.flatFrom; i < 128; ++i) {
            EXPECT_EQ(b[i], c.top) << c.what << ", entry " << i;
        }
        // 255 is the largest value a byte can hold, so only the lower bound matters here: the
        // curve never falls.
        ExpectStepsWithin(b, 0, 127, 0, 255, c.what);
        ExpectRisesEverMoreSlowly(b, 0, 127, c.what);
    }
}

TEST_F(IspCurvesTest, LinearCurveAIsCurveBMovedOnByFour) {
    const auto record = Linear();
    const Points a = record.U8Points(kCurveA, 128);
    const Points b = record.U8Points(kCurveB, 128);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], 0) << "entry " << i;
    }
    for (std::size_t i = 4; i < 128; ++i) {
        EXPECT_EQ(a[i], b[i - 4]) << "entry " << i;
    }
    // Curve B reaches 65 at point 122, so the copy moved on by four reaches it at 126 and has room
    // for only two points of the flat top.
    EXPECT_LT(a[125], 65);
    EXPECT_EQ(a[126], 65);
    EXPECT_EQ(a[127], 65);
}

TEST_F(IspCurvesTest, WdrCurveAIsZeroButItsLastPoint) {
    const Points a = Wdr().U8Points(kCurveA, 128);
    for (std::size_t i = 0; i < 127; ++i) {
        EXPECT_EQ(a[i], 0) << "entry " << i;
    }
    EXPECT_EQ(a[127], 47);
}

// ---------------------------------------------------------------------------
// WDR curves

TEST_F(IspCurvesTest, ShortCurveRisesInEvenStepsTo65535) {
    const Points p = Wdr().U16Points(kShortCurve, 33);
    ExpectPoints(p, 0, 1,
                 {0,     38406, 39281, 40156, 41031, 41907, 42782, 43657, 44532, 45407, 46282,
                  47158, 48033, 48908, 49783, 50658, 51533, 52409, 53284, 54159, 55034, 55909,
                  56784, 57660, 58535, 59410, 60285, 61160, 62035, 62911, 63786, 64661, 65535},
                 "short curve");
    // Leaves out the large first step, 0 to 38406, and the last one. The steps between differ by
    // one because an even slope does not fall on whole numbers.
    ExpectStepsWithin(p, 1, 31, 875, 876, "short curve");
    // The last step is shorter because the curve ends at 65535, the largest 16-bit value: 64661 +
    // 874 = 65535.
    EXPECT_EQ(Step(p, 31), 874);
}

TEST_F(IspCurvesTest, LongCurveRisesThroughItsReviewedPointsTo65535) {
    const Points p = Wdr().U16Points(kLongCurve, 257);
    ExpectPoints(p, 0, 1, {0, 72, 145, 218, 293}, "long curve");
    ExpectPoints(p, 0, 16,
                 {0, 1297, 3295, 8167, 9831, 11026, 12012, 12869, 13638, 14342, 25804, 36208, 43901,
                  50296, 55889, 60922, 65535},
                 "long curve");
    // A lower bound of 1 makes the curve strictly rising; the upper bound is the full 16-bit range
    // and limits nothing.
    ExpectStepsWithin(p, 0, 256, 1, 65535, "long curve");
}

TEST_F(IspCurvesTest, LongCurveFirstStretchStepsNeverShrink) {
    const Points p = Wdr().U16Points(kLongCurve, 257);
    EXPECT_EQ(p[37], 4721);
    EXPECT_EQ(Step(p, 0), 72);
    EXPECT_EQ(Step(p, 36), 449);
    // Steps 0 to 36 only. Step 37 is a jump that belongs to neither neighbouring stretch.
    ExpectStepsChangeWithin(p, 0, 37, 0, 65535, "stretch 1");
}

TEST_F(IspCurvesTest, LongCurveSecondStretchShrinksGrowingAtMostOne) {
    const Points p = Wdr().U16Points(kLongCurve, 257);
    // The jump into the second stretch, 4721 + 1233 = 5954. The ranges below start at point 38,
    // since including this step would break their bounds.
    EXPECT_EQ(Step(p, 37), 1233);
    EXPECT_EQ(p[38], 5954);
    EXPECT_EQ(Step(p, 38), 453);
    EXPECT_EQ(p[150], 14592);
    EXPECT_EQ(Step(p, 149), 41);
    ExpectStepsWithin(p, 38, 150, 41, 453, "stretch 2");
    // A step may exceed the one before it by 1, which rounding can cause. The call after this one
    // makes sure that such increases do not build up over longer stretches.
    ExpectStepsChangeWithin(p, 38, 150, -65535, 1, "stretch 2");
    ExpectRisesEverMoreSlowly(p, 38, 150, "stretch 2");
}

TEST_F(IspCurvesTest, LongCurveThirdStretchStepsNeverGrow) {
    const Points p = Wdr().U16Points(kLongCurve, 257);
    // The second jump, 14592 + 1621 = 16213, again kept out of the stretch checks on both sides.
    EXPECT_EQ(Step(p, 150), 1621);
    EXPECT_EQ(p[151], 16213);
    EXPECT_EQ(Step(p, 151), 1441);
    EXPECT_EQ(Step(p, 255), 277);
    EXPECT_EQ(p[256], 65535);
    // Unlike the second stretch, this one gets no allowance for rounding: no step may be larger
    // than the one before it.
    ExpectStepsChangeWithin(p, 151, 256, -65535, 0, "stretch 3");
}

TEST_F(IspCurvesTest, LongCurveJumpsStandAboveBothNeighbours) {
    const Points p = Wdr().U16Points(kLongCurve, 257);
    // Step 37 is 1233 between 449 and 453, and step 150 is 1621 between 41 and 1441. The three
    // stretch tests leave these steps out, so their place is checked here.
    for (const std::size_t jump : {37u, 150u}) {
        EXPECT_GT(Step(p, jump), Step(p, jump - 1)) << "step " << jump;
        EXPECT_GT(Step(p, jump), Step(p, jump + 1)) << "step " << jump;
    }
}

TEST_F(IspCurvesTest, LinearRecordHoldsNoLongCurve) {
    const auto record = Linear();
    // Covers the short curve as well: 440 + 2 * 290 = 1020, the end of the long curve.
    EXPECT_TRUE(record.All(kShortCurve, kShortCurve + 2 * (33 + 257), 0));
}

// ---------------------------------------------------------------------------
// Tone curves

TEST_F(IspCurvesTest, LinearToneCurveRisesFromItsLargestFirstStepTo4095) {
    const Points p = Linear().U16Points(kToneCurve, 257);
    ExpectPoints(p, 0, 1, {0, 180, 320, 426, 516, 590, 660, 730}, "linear tone");
    ExpectPoints(p, 0, 16,
                 {0, 1170, 1742, 2158, 2458, 2710, 2920, 3088, 3240, 3394, 3526, 3634, 3736, 3830,
                  3908, 3994, 4095},
                 "linear tone");
    // Rising throughout; the first step, 180, is the largest, none below 2.
    ExpectStepsWithin(p, 0, 256, 2, 180, "linear tone");
    ExpectStepsWithin(p, 240, 256, 4, 10, "linear tone, last 16 steps");
}

TEST_F(IspCurvesTest, WdrToneCurveRisesToItsPeakStepAndOnTo4095) {
    const Points p = Wdr().U16Points(kToneCurve, 257);
    ExpectPoints(p, 0, 1, {0, 1, 2, 4, 8, 12, 17, 23}, "WDR tone");
    ExpectPoints(p, 0, 16,
                 {0, 120, 416, 812, 1218, 1628, 2024, 2352, 2652, 2920, 3156, 3372, 3572, 3736,
                  3872, 3988, 4095},
                 "WDR tone");
    ExpectStepsWithin(p, 0, 256, 1, 29, "WDR tone");
    // The last comparison is step 70 with step 69, so the steps may only grow or stay equal up to
    // the peak of 29.
    ExpectStepsChangeWithin(p, 0, 71, 0, 29, "WDR tone up to the peak");
    EXPECT_EQ(Step(p, 70), 29);
    ExpectStepsWithin(p, 240, 256, 4, 8, "WDR tone, last 16 steps");
}

// The shape the driver gives the WDR curve: past the peak its steps only
// shrink, into the flat end.
TEST_F(IspCurvesTest, WdrToneCurveStepsShrinkAfterThePeak) {
    const Points p = Wdr().U16Points(kToneCurve, 257);
    // Starts at the peak itself, so the first comparison is step 71 with step 70. Together with
    // the rising part, each pair of neighbouring steps is checked exactly once.
    ExpectStepsChangeWithin(p, 70, 256, -29, 0, "WDR tone after the peak");
}

TEST_F(IspCurvesTest, ToneCurvesEndWithTwoZeroBytes) {
    // Both records are fetched before the loop body runs, so the global mode is already the WDR
    // one while the linear record is checked.
    for (const auto &record : {Linear(), Wdr()}) {
        // The curve takes 514 bytes and ends at 1538; these two bytes bring its block to 516, a
        // multiple of four.
        EXPECT_EQ(record.U16(kToneCurve + 2 * 257), 0);
    }
}

}  // namespace
}  // namespace ar0330::test

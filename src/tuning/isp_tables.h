// SPDX-License-Identifier: MIT
// The image-pipeline defaults: the linear and the WDR set of IspCmosDefault
// and the black level. Every value the host reads is here once; the curves are
// built from their listed points at compile time and their properties are
// proven where they are made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ar0330/types.h"
#include "sensor/image_modes.h"
#include "tuning/curve.h"

namespace ar0330::tuning {

using curve::Knots;
using curve::Points;

// ---------------------------------------------------------------------------
// The nine words at offsets 0 to 32, interpreted by the host.

struct WordPair {
    std::uint32_t linear;
    std::uint32_t wdr;
};
inline constexpr WordPair kIspWords[9] = {
    {0, 1}, {0, 0}, {0x4FF, 0xFFF}, {48, 56}, {0, 192}, {4, 10}, {1, 4}, {20, 20}, {200, 200},
};

// ---------------------------------------------------------------------------
// stRowTable: row 0 differs between the sets, rows 1 to 6 are shared.

inline constexpr int kRowLength = 16;
inline constexpr std::uint8_t kRow0Linear[kRowLength] = {60, 60, 58, 54, 50, 48, 42, 38,
                                                         34, 32, 32, 32, 32, 32, 32, 32};
inline constexpr std::uint8_t kRow0Wdr[kRowLength] = {64, 64, 62, 58, 53, 50, 46, 40,
                                                      36, 32, 30, 24, 22, 18, 18, 18};
inline constexpr std::uint8_t kRows1To6[6][kRowLength] = {
    {106, 106, 104, 96, 88, 80, 64, 48, 32, 16, 16, 16, 16, 16, 16, 16},
    {8, 10, 12, 16, 22, 27, 34, 40, 42, 58, 58, 58, 58, 58, 58, 58},
    {80, 80, 78, 73, 69, 69, 64, 58, 48, 32, 32, 32, 32, 32, 32, 32},
    {0, 10, 18, 26, 32, 40, 48, 50, 52, 56, 56, 56, 56, 56, 56, 56},
    {85, 85, 85, 85, 85, 85, 55, 55, 55, 53, 53, 53, 53, 53, 53, 53},
    {134, 134, 132, 122, 96, 80, 64, 48, 32, 16, 16, 16, 16, 16, 16, 16},
};

constexpr IspRowTable MakeRowTable(const std::uint8_t (&row0)[kRowLength]) {
    IspRowTable table{};
    table.bPresent = 1;
    for (int c = 0; c < kRowLength; ++c) {
        table.au8Row[0][c] = row0[c];
        for (int r = 1; r < 7; ++r) {
            table.au8Row[r][c] = kRows1To6[r - 1][c];
        }
    }
    return table;
}

// Columns `constantFrom` to 15 of a row hold one value; with `falling`, no
// column is above the one before it, otherwise none is below.
constexpr bool RowShape(const std::uint8_t (&row)[kRowLength], bool falling, int constantFrom) {
    for (int c = 1; c < kRowLength; ++c) {
        if (falling ? row[c] > row[c - 1] : row[c] < row[c - 1]) {
            return false;
        }
        if (c > constantFrom && row[c] != row[c - 1]) {
            return false;
        }
    }
    return true;
}
static_assert(RowShape(kRow0Linear, true, 9));
static_assert(RowShape(kRow0Wdr, true, 13));
static_assert(RowShape(kRows1To6[0], true, 9) && RowShape(kRows1To6[2], true, 9) &&
              RowShape(kRows1To6[4], true, 9) && RowShape(kRows1To6[5], true, 9));
static_assert(RowShape(kRows1To6[1], false, 9) && RowShape(kRows1To6[3], false, 9));

// ---------------------------------------------------------------------------
// stByteCurves. Curve B of either set rises fast and ever more slowly to a
// top that it reaches at a given entry and holds to entry 127. Its entries
// are the integer parts of a concave curve over the listed entries; a listed
// entry on or below the chord of its neighbours is met by its integer part
// instead of as a knot.

inline constexpr int kByteCurveLength = 128;

struct ByteCurveShape {
    std::uint8_t head[8];     // entries 0 to 7
    std::uint8_t every16[8];  // entries 0, 16, ..., 112
    int topAt;                // first entry that holds the top
    std::uint8_t top;
};
inline constexpr ByteCurveShape kCurveBLinear = {
    {0, 11, 18, 23, 26, 28, 30, 32}, {0, 41, 49, 54, 57, 60, 62, 64}, 122, 65};
inline constexpr ByteCurveShape kCurveBWdr = {
    {3, 12, 17, 21, 23, 26, 27, 29}, {3, 38, 45, 50, 53, 56, 58, 59}, 114, 60};
static_assert(kCurveBLinear.head[0] == kCurveBLinear.every16[0] &&
              kCurveBWdr.head[0] == kCurveBWdr.every16[0]);

// Linear curve A is curve B moved on by this many entries, zero before.
inline constexpr int kCurveALinearDelay = 4;
// WDR curve A is zero but for its last entry.
inline constexpr std::uint8_t kCurveAWdrLast = 47;

constexpr Points<kByteCurveLength> CurveB(const ByteCurveShape &shape) {
    Knots knots;
    for (int i = 0; i < 8; ++i) {
        knots.Add(i, shape.head[i]);
    }
    for (int j = 1; j < 8; ++j) {
        knots.Add(16 * j, shape.every16[j]);
    }
    knots.Add(shape.topAt, shape.top);
    knots.Add(kByteCurveLength - 1, shape.top);
    Points<kByteCurveLength> b{};
    curve::Sample(curve::Spline(curve::ConcaveHull(knots), curve::Bend::kConcave),
                  curve::Sampling::kTruncate, b);
    return b;
}

constexpr IspByteCurves MakeByteCurves(const Points<kByteCurveLength> &a,
                                       const Points<kByteCurveLength> &b) {
    IspByteCurves curves{};
    curves.bPresent = 1;
    for (int i = 0; i < kByteCurveLength; ++i) {
        curves.au8CurveA[i] = static_cast<std::uint8_t>(a[i]);
        curves.au8CurveB[i] = static_cast<std::uint8_t>(b[i]);
    }
    return curves;
}

constexpr IspByteCurves LinearByteCurves() {
    const Points<kByteCurveLength> b = CurveB(kCurveBLinear);
    Points<kByteCurveLength> a{};
    for (int i = kCurveALinearDelay; i < kByteCurveLength; ++i) {
        a[i] = b[i - kCurveALinearDelay];
    }
    return MakeByteCurves(a, b);
}

constexpr IspByteCurves WdrByteCurves() {
    Points<kByteCurveLength> a{};
    a[kByteCurveLength - 1] = kCurveAWdrLast;
    return MakeByteCurves(a, CurveB(kCurveBWdr));
}

inline constexpr IspByteCurves kByteCurvesLinear = LinearByteCurves();
inline constexpr IspByteCurves kByteCurvesWdr = WdrByteCurves();

constexpr bool KeepsCurveB(const std::uint8_t (&b)[kByteCurveLength], const ByteCurveShape &shape) {
    for (int i = shape.topAt; i < kByteCurveLength; ++i) {
        if (b[i] != shape.top) {
            return false;
        }
    }
    return curve::HoldsAt(b, 0, 1, shape.head) && curve::HoldsAt(b, 0, 16, shape.every16) &&
           b[shape.topAt - 1] < shape.top &&
           curve::StepsWithin(b, 0, kByteCurveLength - 1, 0, 255) &&
           curve::RisesEverMoreSlowly(b, 0, kByteCurveLength - 1);
}
static_assert(KeepsCurveB(kByteCurvesLinear.au8CurveB, kCurveBLinear));
static_assert(KeepsCurveB(kByteCurvesWdr.au8CurveB, kCurveBWdr));

// ---------------------------------------------------------------------------
// au8Block24, copied whole: bytes 4 to 7 differ between the sets.

inline constexpr std::uint8_t kBlock24Linear4To7[4] = {172, 170, 168, 160};
inline constexpr std::uint8_t kBlock24Wdr4To7[4] = {220, 200, 185, 168};
inline constexpr std::uint8_t kBlock24Head[4] = {0x01, 0x00, 0x00, 0x00};
inline constexpr std::uint8_t kBlock24Tail[16] = {0x5D, 0xA0, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xB3, 0x01};

struct Block24 {
    std::uint8_t bytes[24];
};

constexpr Block24 MakeBlock24(const std::uint8_t (&bytes4To7)[4]) {
    Block24 block{};
    for (int i = 0; i < 4; ++i) {
        block.bytes[i] = kBlock24Head[i];
        block.bytes[4 + i] = bytes4To7[i];
    }
    for (int i = 0; i < 16; ++i) {
        block.bytes[8 + i] = kBlock24Tail[i];
    }
    return block;
}

// ---------------------------------------------------------------------------
// stWdrCurves, WDR set only.

inline constexpr std::uint16_t kShortCurve[33] = {
    0,     38406, 39281, 40156, 41031, 41907, 42782, 43657, 44532, 45407, 46282,
    47158, 48033, 48908, 49783, 50658, 51533, 52409, 53284, 54159, 55034, 55909,
    56784, 57660, 58535, 59410, 60285, 61160, 62035, 62911, 63786, 64661, 65535};
static_assert(kShortCurve[0] == 0 && kShortCurve[32] == 0xFFFF);
static_assert(curve::StepsWithin(kShortCurve, 1, 31, 875, 876) &&
              curve::StepAt(kShortCurve, 31) == 874);

inline constexpr int kCurveLength = 257;

// au16LongCurve rises through three stretches; a jump leads into each but the
// first.
inline constexpr std::uint16_t kLongHead[5] = {0, 72, 145, 218, 293};  // points 0 to 4
inline constexpr std::uint16_t kLongEvery16[17] = {0,     1297,  3295,  8167,  9831,  11026,
                                                   12012, 12869, 13638, 14342, 25804, 36208,
                                                   43901, 50296, 55889, 60922, 65535};
static_assert(kLongHead[0] == kLongEvery16[0]);

struct LongStretch {
    int first;      // first point
    int last;       // last point
    int jump;       // step into the first point; none for the first stretch
    int firstStep;  // step after the first point; the first stretch lists it
    int lastValue;  // value at the last point
    int lastStep;   // step into the last point
};
inline constexpr LongStretch kLongStretches[3] = {
    // Steps never shrink, from 72 to 449.
    {0, 37, 0, 0, 4721, 449},
    // Steps shrink from 453 to 41, never growing by more than 1.
    {38, 150, 1233, 453, 14592, 41},
    // Steps shrink from 1441 to 277, none larger than the one before.
    {151, 256, 1621, 1441, kLongEvery16[16], 277},
};

constexpr Knots LongStretchKnots(int s, long firstValue) {
    const LongStretch &stretch = kLongStretches[s];
    Knots knots;
    if (s == 0) {
        for (int i = 0; i < 5; ++i) {
            knots.Add(i, kLongHead[i]);
        }
    } else {
        knots.Add(stretch.first, static_cast<int>(firstValue));
        knots.Add(stretch.first + 1, static_cast<int>(firstValue) + stretch.firstStep);
    }
    for (int x = 16; x < stretch.last - 1; x += 16) {
        if (x > knots.Last().x) {
            knots.Add(x, kLongEvery16[x / 16]);
        }
    }
    knots.Add(stretch.last - 1, stretch.lastValue - stretch.lastStep);
    knots.Add(stretch.last, stretch.lastValue);
    return knots;
}

constexpr Points<kCurveLength> LongCurve() {
    Points<kCurveLength> p{};
    curve::SampleOrdered(LongStretchKnots(0, 0), curve::Steps::kGrowing, p);
    // The middle stretch is rounded: a concave curve, rounded, never lets a
    // step grow by more than 1 over the one before.
    const Knots middle = LongStretchKnots(1, p[kLongStretches[0].last] + kLongStretches[1].jump);
    curve::Sample(curve::Spline(middle, curve::Bend::kConcave), curve::Sampling::kRound, p,
                  kLongStretches[1].first);
    curve::SampleOrdered(LongStretchKnots(2, p[kLongStretches[1].last] + kLongStretches[2].jump),
                         curve::Steps::kShrinking, p, kLongStretches[2].first);
    return p;
}

constexpr IspWdrCurves MakeWdrCurves() {
    IspWdrCurves curves{};
    curves.bPresent = 1;
    for (int i = 0; i < 33; ++i) {
        curves.au16ShortCurve[i] = kShortCurve[i];
    }
    const Points<kCurveLength> p = LongCurve();
    for (int i = 0; i < kCurveLength; ++i) {
        curves.au16LongCurve[i] = static_cast<std::uint16_t>(p[i]);
    }
    return curves;
}
inline constexpr IspWdrCurves kWdrCurves = MakeWdrCurves();

constexpr bool KeepsLongStretch(const std::uint16_t (&p)[kCurveLength], int s) {
    const LongStretch &stretch = kLongStretches[s];
    const int first = stretch.first;
    const int last = stretch.last;
    if (p[last] != stretch.lastValue || curve::StepAt(p, last - 1) != stretch.lastStep) {
        return false;
    }
    if (s > 0 && (curve::StepAt(p, first - 1) != stretch.jump ||
                  curve::StepAt(p, first) != stretch.firstStep)) {
        return false;
    }
    switch (s) {
        case 0:
            return curve::StepsGrow(p, first, last);
        case 1:
            return curve::StepChangesWithin(p, first, last, -(1L << 30), 1) &&
                   curve::StepsWithin(p, first, last, stretch.lastStep, stretch.firstStep);
        default:
            return curve::StepsShrink(p, first, last);
    }
}
static_assert(curve::HoldsAt(kWdrCurves.au16LongCurve, 0, 1, kLongHead) &&
              curve::HoldsAt(kWdrCurves.au16LongCurve, 0, 16, kLongEvery16));
static_assert(curve::StepsWithin(kWdrCurves.au16LongCurve, 0, kCurveLength - 1, 1, 0xFFFF));
static_assert(KeepsLongStretch(kWdrCurves.au16LongCurve, 0) &&
              KeepsLongStretch(kWdrCurves.au16LongCurve, 1) &&
              KeepsLongStretch(kWdrCurves.au16LongCurve, 2));

// ---------------------------------------------------------------------------
// stToneCurve: 257 points rising from 0 to 4095.

struct ToneCurveShape {
    std::uint16_t head[8];      // points 0 to 7
    std::uint16_t every16[17];  // points 0, 16, ..., 256
    long tailStepMin;           // bounds of the last 16 steps
    long tailStepMax;
};
inline constexpr ToneCurveShape kToneLinear = {{0, 180, 320, 426, 516, 590, 660, 730},
                                               {0, 1170, 1742, 2158, 2458, 2710, 2920, 3088, 3240,
                                                3394, 3526, 3634, 3736, 3830, 3908, 3994, 4095},
                                               4,
                                               10};
inline constexpr ToneCurveShape kToneWdr = {{0, 1, 2, 4, 8, 12, 17, 23},
                                            {0, 120, 416, 812, 1218, 1628, 2024, 2352, 2652, 2920,
                                             3156, 3372, 3572, 3736, 3872, 3988, 4095},
                                            4,
                                            8};
static_assert(kToneLinear.head[0] == kToneLinear.every16[0] &&
              kToneWdr.head[0] == kToneWdr.every16[0]);

// The linear curve's steps shrink overall from its first step and never fall
// below this.
inline constexpr long kToneLinearStepMin = 2;
// The WDR curve's steps grow to their largest at this step.
inline constexpr int kToneWdrPeakAt = 70;
inline constexpr long kToneWdrPeakStep = 29;

constexpr Knots ToneKnots(const ToneCurveShape &shape, int first, int last) {
    Knots knots;
    for (int x = first; x <= last; ++x) {
        if (x < 8) {
            knots.Add(x, shape.head[x]);
        } else if (x % 16 == 0) {
            knots.Add(x, shape.every16[x / 16]);
        }
    }
    return knots;
}

constexpr Points<kCurveLength> LinearTone() {
    Points<kCurveLength> p{};
    curve::Sample(curve::Spline(ToneKnots(kToneLinear, 0, kCurveLength - 1), curve::Bend::kAny),
                  curve::Sampling::kRound, p);
    return p;
}

// The WDR curve's steps grow to the peak and shrink after it. From the last
// knot before the peak up to the peak they hold the last rising step: they
// cannot shrink on the way up, and with these points they cannot grow either,
// for any more rise there would leave the steps from the peak to the next
// knot smaller than the first step after that knot.
constexpr Points<kCurveLength> WdrTone() {
    Points<kCurveLength> p{};
    const int lastRisingKnot = kToneWdrPeakAt / 16 * 16;
    curve::SampleOrdered(ToneKnots(kToneWdr, 0, lastRisingKnot), curve::Steps::kGrowing, p);
    const long hold = p[lastRisingKnot] - p[lastRisingKnot - 1];
    for (int x = lastRisingKnot + 1; x <= kToneWdrPeakAt; ++x) {
        p[x] = p[x - 1] + hold;
    }
    Knots falling;
    falling.Add(kToneWdrPeakAt + 1, static_cast<int>(p[kToneWdrPeakAt] + kToneWdrPeakStep));
    const Knots rest = ToneKnots(kToneWdr, kToneWdrPeakAt + 2, kCurveLength - 1);
    for (int k = 0; k < rest.count; ++k) {
        falling.Add(rest.at[k].x, rest.at[k].y);
    }
    curve::SampleOrdered(falling, curve::Steps::kShrinking, p, kToneWdrPeakAt + 1);
    return p;
}

constexpr IspToneCurve MakeToneCurve(const Points<kCurveLength> &p) {
    IspToneCurve tone{};
    tone.bPresent = 1;
    for (int i = 0; i < kCurveLength; ++i) {
        tone.au16Curve[i] = static_cast<std::uint16_t>(p[i]);
    }
    return tone;
}
inline constexpr IspToneCurve kToneCurveLinear = MakeToneCurve(LinearTone());
inline constexpr IspToneCurve kToneCurveWdr = MakeToneCurve(WdrTone());

constexpr bool KeepsTone(const std::uint16_t (&p)[kCurveLength], const ToneCurveShape &shape) {
    constexpr int kLast = kCurveLength - 1;
    return curve::HoldsAt(p, 0, 1, shape.head) && curve::HoldsAt(p, 0, 16, shape.every16) &&
           curve::StepsWithin(p, 0, kLast, 1, 4095) &&
           curve::StepsWithin(p, kLast - 16, kLast, shape.tailStepMin, shape.tailStepMax);
}
static_assert(KeepsTone(kToneCurveLinear.au16Curve, kToneLinear));
static_assert(curve::StepsWithin(kToneCurveLinear.au16Curve, 0, kCurveLength - 1,
                                 kToneLinearStepMin, curve::StepAt(kToneCurveLinear.au16Curve, 0)));
static_assert(KeepsTone(kToneCurveWdr.au16Curve, kToneWdr));
static_assert(curve::StepsGrow(kToneCurveWdr.au16Curve, 0, kToneWdrPeakAt + 1) &&
              curve::StepsShrink(kToneCurveWdr.au16Curve, kToneWdrPeakAt, kCurveLength - 1) &&
              curve::StepAt(kToneCurveWdr.au16Curve, kToneWdrPeakAt) == kToneWdrPeakStep);

// ---------------------------------------------------------------------------
// The sets, the shared block and the size words.

struct IspSet {
    std::uint32_t words[9];
    IspRowTable rowTable;
    IspByteCurves byteCurves;
    Block24 block24;
    IspToneCurve toneCurve;
};

constexpr IspSet MakeIspSet(bool wdr) {
    IspSet set{};
    for (int i = 0; i < 9; ++i) {
        set.words[i] = wdr ? kIspWords[i].wdr : kIspWords[i].linear;
    }
    set.rowTable = MakeRowTable(wdr ? kRow0Wdr : kRow0Linear);
    set.byteCurves = wdr ? kByteCurvesWdr : kByteCurvesLinear;
    set.block24 = MakeBlock24(wdr ? kBlock24Wdr4To7 : kBlock24Linear4To7);
    set.toneCurve = wdr ? kToneCurveWdr : kToneCurveLinear;
    return set;
}
inline constexpr IspSet kIspSetLinear = MakeIspSet(false);
inline constexpr IspSet kIspSetWdr = MakeIspSet(true);

inline constexpr std::uint8_t kBlock8[8] = {0x01, 0x00, 0x00, 0x00, 0xC0, 0x7F, 0x06, 0x00};

// The largest width and the largest height that cmos_set_image_mode accepts,
// whichever mode covers them.
constexpr std::uint32_t LargestImageSize(bool height) {
    std::uint32_t largest = 0;
    for (const ImageMode &record : kImageModes) {
        const std::uint32_t size = height ? record.maxHeight : record.maxWidth;
        largest = size > largest ? size : largest;
    }
    return largest;
}
inline constexpr std::uint32_t kWidthLimit = LargestImageSize(false);
inline constexpr std::uint32_t kHeightLimit = LargestImageSize(true);

// ---------------------------------------------------------------------------
// Black level: the same in every image mode and every WDR mode.

inline constexpr std::uint16_t kBlackValue = 168;
inline constexpr IspBlackLevel kBlackLevel = {0,
                                              {kBlackValue, kBlackValue, kBlackValue, kBlackValue}};

}  // namespace ar0330::tuning

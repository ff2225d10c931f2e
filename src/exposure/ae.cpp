// SPDX-License-Identifier: MIT
#include "exposure/ae.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "exposure/sync_table.h"
#include "sensor/again_table.h"
#include "sensor/image_modes.h"
#include "sensor/timing.h"
#include "state/state.h"

namespace {

using ar0330::sync::FrameLengthEntry;

// The WDR exposure ratio counts in 1/64: a ratio of 64 is 1:1.
constexpr std::uint32_t kRatioUnit = 64;

// With the accuracy of 1/128 given in kAeDefaults, 128 stands for a gain of 1.0 and 2047 for about
// 15.99.
constexpr std::uint32_t kDgainMax = 2047;
constexpr std::uint32_t kDgainMin = 128;

// Bounds and steps for the analog and the digital gain, in the record's order.
struct GainRun {
    std::uint32_t max;
    std::uint32_t min;
    // Both runs below set the outer bounds equal to max and min; the record has separate fields
    // for them.
    std::uint32_t outerMax;
    std::uint32_t outerMin;
    std::uint32_t step;
    float accuracy;
};

// Everything cmos_get_ae_default writes that does not follow the frame
// length, in the record's order.
struct AeDefaults {
    std::uint8_t au8Ramp[4];
    std::uint8_t au8WdrRampHead[2];  // WDR replaces the first two ramp values
    std::uint8_t u8Param4;
    std::uint32_t u32Param12;
    std::uint32_t u32FrameLinesLimit;
    std::uint32_t u32IntTimeMin;
    std::uint32_t u32IntTimeOuterMax;
    std::uint32_t u32IntTimeOuterMin;
    std::uint32_t u32IntTimeStep;
    float f32IntTimeAccuracy;
    std::uint32_t u32IntTimeParam;
    GainRun again;
    GainRun dgain;
    std::uint32_t au32Param128[4];
    std::uint32_t au32Param400[2];
    std::uint32_t au32Param2884[2];
};

// The values are matched to the fields by position alone, so a field added to or moved in
// AeDefaults needs the same change here.
constexpr AeDefaults kAeDefaults = {
    {13, 40, 96, 128},  // au8Ramp
    {12, 24},           // au8WdrRampHead
    56,                 // u8Param4
    0,                  // u32Param12
    ar0330::kLinesMax,  // u32FrameLinesLimit
    2,                  // u32IntTimeMin
    ar0330::kLinesMax,  // u32IntTimeOuterMax
    2,                  // u32IntTimeOuterMin
    1,                  // u32IntTimeStep
    1.0f,               // f32IntTimeAccuracy
    0,                  // u32IntTimeParam
    {ar0330::kAgainMax, ar0330::kAgainMin, ar0330::kAgainMax, ar0330::kAgainMin, 2, 1.0f / 128},
    {kDgainMax, kDgainMin, kDgainMax, kDgainMin, 1, 1.0f / 128},
    {1024, 256, 8, 0},  // au32Param128
    {0, 0},             // au32Param400
    {10, 0},            // au32Param2884
};

// The AE's analog gain runs from the host's 1x up.
static_assert(kAeDefaults.again.min == AR0330_AE_GAIN_UNIT &&
              kAeDefaults.again.outerMin == AR0330_AE_GAIN_UNIT);

// The defaults describe the AE at the highest frame rate. Every frame length
// the registers hold times that rate is exact in single precision, so the
// half-second lines are the whole product halved.
static_assert(ar0330::HalfSecondLines(ar0330::kLinesMax, ar0330::kMaxFps) ==
              ar0330::kLinesMax * static_cast<std::uint32_t>(ar0330::kMaxFps) / 2);

// The frame length sits in the last entry of the active layout: entry 3 in linear operation, entry
// 4 in WDR. The index has to follow the mode, because entry 3 holds the second integration time in
// WDR.
void SetFrameLengthEntry(std::uint32_t lines) {
    g_stSnsRegsInfo.astEntries[FrameLengthEntry(ar0330::IsWdr(genSensorMode))].u32Value = lines;
}

}  // namespace

extern "C" {

// Combines the constants of kAeDefaults with values derived from gu32BaseFrameLines. The record is
// not cleared first, and f32Fps and u32FrameLines are not written here; cmos_set_fps fills those.
std::int32_t cmos_get_ae_default(AeSensorDefault *pstAeDef) {
    if (pstAeDef == nullptr) {
        std::puts("null pointer when get ae default value!");
        return -1;
    }
    const AeDefaults &k = kAeDefaults;
    const std::uint32_t base = gu32BaseFrameLines;
    AeSensorDefault &d = *pstAeDef;

    std::memcpy(d.au8Ramp, k.au8Ramp, sizeof d.au8Ramp);
    if (ar0330::IsWdr(genSensorMode)) {
        // Has to come after the full copy, as it overwrites two values only: 13, 40, 96, 128
        // becomes 12, 24, 96, 128.
        std::memcpy(d.au8Ramp, k.au8WdrRampHead, sizeof k.au8WdrRampHead);
    }
    d.u8Param4 = k.u8Param4;
    d.u32HalfSecondLines = ar0330::HalfSecondLines(base, ar0330::kMaxFps);
    d.u32Param12 = k.u32Param12;
    d.u32BaseFrameLines = base;
    d.u32FrameLinesLimit = k.u32FrameLinesLimit;

    // A base of 1309 lines gives a longest integration time of 1307.
    d.u32IntTimeMax = base - ar0330::kIntTimeMargin;
    d.u32IntTimeMin = k.u32IntTimeMin;
    d.u32IntTimeOuterMax = k.u32IntTimeOuterMax;
    d.u32IntTimeOuterMin = k.u32IntTimeOuterMin;
    d.u32IntTimeStep = k.u32IntTimeStep;
    d.f32IntTimeAccuracy = k.f32IntTimeAccuracy;
    d.u32IntTimeParam = k.u32IntTimeParam;

    d.u32AgainMax = k.again.max;
    d.u32AgainMin = k.again.min;
    d.u32AgainOuterMax = k.again.outerMax;
    d.u32AgainOuterMin = k.again.outerMin;
    d.u32AgainStep = k.again.step;
    d.f32AgainAccuracy = k.again.accuracy;

    d.u32DgainMax = k.dgain.max;
    d.u32DgainMin = k.dgain.min;
    d.u32DgainOuterMax = k.dgain.outerMax;
    d.u32DgainOuterMin = k.dgain.outerMin;
    d.u32DgainStep = k.dgain.step;
    d.f32DgainAccuracy = k.dgain.accuracy;

    // These copies take their length from the record's arrays, so the arrays in AeDefaults must
    // not be shorter than those.
    std::memcpy(d.au32Param128, k.au32Param128, sizeof d.au32Param128);
    std::memcpy(d.au32Param400, k.au32Param400, sizeof d.au32Param400);
    std::memcpy(d.au32Param2884, k.au32Param2884, sizeof d.au32Param2884);
    return 0;
}

// Turns a frame rate into a frame length for the current image mode and stores it in the shared
// state, the sync table and the AE's record. Both refusals come before the first write, so a
// refused call leaves all three as they were.
void cmos_set_fps(float f32Fps, AeSensorDefault *pstAeDef) {
    const float lineRate = ar0330::LineRate(gu8SensorImageMode);
    // LineRate gives 0 for a number that names no mode; going on would yield a frame length of 0.
    if (lineRate == 0.0f) {
        std::printf("Not support! gu8SensorImageMode:%d, f32Fps:%f\n",
                    static_cast<int>(gu8SensorImageMode), static_cast<double>(f32Fps));
        return;
    }
    // Written so that a frame rate that is not a number is refused too.
    if (!(f32Fps >= ar0330::kMinFps && f32Fps <= ar0330::kMaxFps)) {
        std::printf("Not support Fps: %f\n", static_cast<double>(f32Fps));
        return;
    }
    // At 39270 lines per second and 25 frames per second the quotient is 1570.8, which truncates
    // to 1570.
    const std::uint32_t lines = ar0330::FrameLength(lineRate, f32Fps);
    gu32BaseFrameLines = lines;
    gu32FrameLines = lines;
    // This only stores the value; cmos_get_sns_regs_info later compares it with the table last
    // handed out to decide whether the register is to be written.
    SetFrameLengthEntry(lines);

    pstAeDef->f32Fps = f32Fps;
    pstAeDef->u32BaseFrameLines = lines;
    pstAeDef->u32FrameLines = lines;
    pstAeDef->u32IntTimeMax = lines - ar0330::kIntTimeMargin;
    // Computed from the truncated length, so it can fall short of half the line rate: 1570 lines
    // at 25 frames per second give 19625, not 19635.
    pstAeDef->u32HalfSecondLines = ar0330::HalfSecondLines(lines, f32Fps);
}

// Changes the current frame length and leaves gu32BaseFrameLines alone, so the base set by
// cmos_set_fps survives. Requests above kLinesMax are cut to it, and the record receives the cut
// value.
void cmos_set_frame_lines(std::uint32_t u32FrameLines, AeSensorDefault *pstAeDef) {
    const std::uint32_t lines = std::min(u32FrameLines, ar0330::kLinesMax);
    pstAeDef->u32FrameLines = lines;
    gu32FrameLines = lines;
    SetFrameLengthEntry(lines);
    pstAeDef->u32IntTimeMax = lines - ar0330::kIntTimeMargin;
}

// In WDR the two exposures of a pair arrive as successive calls, and bWdrFirstIntTime tells which
// is due. Calls with 100 and then 800 put 100 in entry 0 and 800 in entry 3, after which the next
// call starts a new pair.
void cmos_update_int_time(std::uint32_t u32IntTime) {
    SnsRegEntry *entries = g_stSnsRegsInfo.astEntries;
    if (!ar0330::IsWdr(genSensorMode)) {
        entries[ar0330::sync::kIntTimeEntry].u32Value = u32IntTime;
        // Linear calls keep the flag set, so the first call after a change to WDR fills the first
        // exposure.
        bWdrFirstIntTime = 1;
    } else if (bWdrFirstIntTime != 0) {
        entries[ar0330::sync::kIntTimeEntry].u32Value = u32IntTime;
        bWdrFirstIntTime = 0;
    } else {
        entries[ar0330::sync::kSecondIntTimeEntry].u32Value = u32IntTime;
        bWdrFirstIntTime = 1;
    }
}

// The analog gain arrives as a table index, the form cmos_calc_again returns, and is translated to
// its register code here. The digital gain is stored as given.
void cmos_update_gains(std::uint32_t u32AgainIndex, std::uint32_t u32Dgain) {
    SnsRegEntry *entries = g_stSnsRegsInfo.astEntries;
    entries[ar0330::sync::kAgainEntry].u32Value = ar0330::AgainCode(u32AgainIndex);
    entries[ar0330::sync::kDgainEntry].u32Value = u32Dgain;
}

// The gain is both input and output: the request is replaced by the gain of the table step chosen
// for it, and the index of that step goes out for cmos_update_gains.
void cmos_calc_again(std::uint32_t *pu32Again, std::uint32_t *pu32AgainIndex) {
    const std::uint32_t step = ar0330::AgainStepBelow(*pu32Again);
    *pu32Again = ar0330::kAgainTable[step].gain;
    *pu32AgainIndex = step;
}

// Gives the longest integration time for a WDR exposure ratio, based on the current frame length
// rather than the base one.
void cmos_get_int_time_max(std::uint32_t u32Ratio, std::uint32_t *pu32IntTimeMax) {
    if (pu32IntTimeMax == nullptr) {
        std::puts("null pointer when get ae sensor IntTimeMax value!");
        return;
    }
    // In linear operation the caller's value stays untouched.
    if (!ar0330::IsWdr(genSensorMode)) {
        return;
    }
    // A ratio of 0 counts as 1 to keep the division defined. Multiplying before dividing preserves
    // precision: 1309 lines at a ratio of 256 give 1307 * 64 / 256 = 326, where dividing first
    // would give 320.
    const std::uint32_t ratio = u32Ratio == 0 ? 1 : u32Ratio;
    *pu32IntTimeMax = (gu32FrameLines - ar0330::kIntTimeMargin) * kRatioUnit / ratio;
}

}  // extern "C"

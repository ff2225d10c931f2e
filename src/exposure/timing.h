// Frame timing of the AR0330's image modes: line rates, and the frame length
// in lines for a frame rate.
#pragma once

#include <cfloat>
#include <cstdint>

#include "ar0330/types.h"
#include "sequences/registers.h"

// The frame length for a frame rate is a single-precision quotient on every
// target; evaluated wider, or reassociated, some frame rates would land on
// another line.
#if defined(__FAST_MATH__)
#error "the frame timing needs IEEE single-precision arithmetic: build without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in single precision");

namespace ar0330 {

// Lines per second: 1309 and 1710 lines per frame at 30 frames per second.
inline constexpr float kLineRate1080p1296p = 39270.0f;
inline constexpr float kLineRate1536p = 51300.0f;

// The slowest frame rate the AE may set; the fastest is kMaxFps (state.h).
inline constexpr float kMinFps = 1.0f;

// The longest frame length and integration time the registers can hold.
inline constexpr std::uint32_t kLinesMax = reg::kMaxValue;

// The longest integration time is this many lines short of the frame.
inline constexpr std::uint32_t kIntTimeMargin = 2;

// Lines per second in an image mode, 0 for a number that names no mode.
constexpr float LineRate(std::uint32_t imageMode) {
    switch (imageMode) {
        case IMAGE_MODE_2M_1080P:
        case IMAGE_MODE_3M_1296P:
            return kLineRate1080p1296p;
        case IMAGE_MODE_3M_1536P:
            return kLineRate1536p;
        default:
            return 0.0f;
    }
}

// The frame length at a frame rate, truncated toward zero. The caller keeps
// the frame rate within kMinFps to kMaxFps.
constexpr std::uint32_t FrameLength(float lineRate, float fps) {
    const float lines = lineRate / fps;
    return static_cast<std::uint32_t>(lines);
}

// The lines in half a second, truncated toward zero.
constexpr std::uint32_t HalfSecondLines(std::uint32_t frameLength, float fps) {
    const float lines = static_cast<float>(frameLength) * fps * 0.5f;
    return static_cast<std::uint32_t>(lines);
}

// The rounding the AE relies on, proved where the compiler folds the same
// single-precision arithmetic the target runs.
static_assert(FrameLength(kLineRate1080p1296p, 30.0f) == 1309);
static_assert(FrameLength(kLineRate1536p, 30.0f) == 1710);
static_assert(FrameLength(kLineRate1080p1296p, 25.0f) == 1570, "1570.8 truncates");
static_assert(FrameLength(kLineRate1080p1296p, 29.97f) == 1310);
static_assert(FrameLength(kLineRate1536p, kMinFps) == 51300);
static_assert(HalfSecondLines(1309, 30.0f) == 19635);
static_assert(HalfSecondLines(1570, 25.0f) == 19625);
static_assert(HalfSecondLines(1310, 29.97f) == 19630);
static_assert(FrameLength(kLineRate1080p1296p, 0x1.4014dep+4f) == 1963, "not 1962 (double)");
static_assert(HalfSecondLines(1963, 0x1.40042cp+4f) == 19631, "not 19630 (double)");
static_assert(FrameLength(kLineRate1536p, kMinFps) <= kLinesMax, "every frame length fits 0x300A");

}  // namespace ar0330

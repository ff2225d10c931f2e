// SPDX-License-Identifier: MIT
// Frame timing of the AR0330: the frame-rate limits, the longest frame and
// integration time, and the frame length in lines for a frame rate. The line
// rate of each image mode is in its mode record (sensor/image_modes.h).
#pragma once

#include <cfloat>
#include <cstdint>

#include "sensor/registers.h"

// The frame length for a frame rate is a single-precision quotient on every
// target; evaluated wider, or reassociated, some frame rates would land on
// another line.
#if defined(__FAST_MATH__)
#error "the frame timing needs IEEE single-precision arithmetic: build without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in single precision");

namespace ar0330 {

// The frame rates the AE may set; kMaxFps is also the highest frame rate
// an image-mode request may ask for.
inline constexpr float kMinFps = 1.0f;
inline constexpr float kMaxFps = 30.0f;

// The longest frame length and integration time the registers can hold.
inline constexpr std::uint32_t kLinesMax = reg::kMaxValue;

// The longest integration time is this many lines short of the frame.
inline constexpr std::uint32_t kIntTimeMargin = 2;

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
// single-precision arithmetic the target runs (the frame lengths of the
// image modes are proved with their records).
static_assert(HalfSecondLines(1309, 30.0f) == 19635);
static_assert(HalfSecondLines(1570, 25.0f) == 19625);
static_assert(HalfSecondLines(1310, 29.97f) == 19630);
static_assert(HalfSecondLines(1963, 0x1.40042cp+4f) == 19631, "not 19630 (double)");

}  // namespace ar0330

// SPDX-License-Identifier: MIT
// The AR0330's image modes: one record per mode with what the driver knows
// of it, in the order a requested size is matched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ar0330/types.h"
#include "sensor/timing.h"

namespace ar0330 {

// The start-up sequences of the sensor; sensor_init runs the one of the
// current image mode, the others are started only by name.
enum class StartUp : std::uint8_t {
    k2M1080p,
    k3M1296pMipi,
    k3M1536pMipi,
    k3M1296p,
    k3M1536p,
};

// Pixel detect holds a frame of six frames at the fastest rate, a fifth of a
// second, exposed for all of it but the integration margin, at fixed gains.
// The analog code lies outside the codes of the AE gain table.
inline constexpr std::uint32_t kPixelDetectFrames = 6;
inline constexpr std::uint16_t kPixelDetectAnalogGain = 0x1300;
inline constexpr std::uint16_t kPixelDetectDigitalGain = 0x0080;

// The output window on the pixel array: inclusive first and last rows and
// columns (registers 0x3002, 0x3006, 0x3004 and 0x3008).
struct Window {
    std::uint16_t firstRow;
    std::uint16_t lastRow;
    std::uint16_t firstColumn;
    std::uint16_t lastColumn;

    constexpr std::uint32_t Width() const { return lastColumn - firstColumn + 1u; }
    constexpr std::uint32_t Height() const { return lastRow - firstRow + 1u; }
};

struct ImageMode {
    std::uint8_t mode;  // IMAGE_MODE_*
    // The largest request the mode covers.
    std::uint16_t maxWidth;
    std::uint16_t maxHeight;
    float lineRate;   // lines per second
    StartUp startUp;  // run by sensor_init
    // What the start-up sequence leaves on the sensor; the sequences prove at
    // compile time that their steps write exactly these values.
    Window window;
    std::uint16_t frameLengthLines;  // 0x300A, lines per frame
    std::uint16_t lineLengthPck;     // 0x300C, pixel clocks per line
    std::uint16_t pixelDetectFrameLines;
    std::uint16_t pixelDetectIntegrationLines;
};

constexpr ImageMode MakeImageMode(std::uint8_t mode, std::uint16_t maxWidth,
                                  std::uint16_t maxHeight, float lineRate, StartUp startUp,
                                  Window window, std::uint16_t frameLengthLines,
                                  std::uint16_t lineLengthPck) {
    const std::uint32_t frame = kPixelDetectFrames * FrameLength(lineRate, kMaxFps);
    return {mode,
            maxWidth,
            maxHeight,
            lineRate,
            startUp,
            window,
            frameLengthLines,
            lineLengthPck,
            static_cast<std::uint16_t>(frame),
            static_cast<std::uint16_t>(frame - kIntTimeMargin)};
}

// Image mode 3 starts the sensor exactly as image mode 2 does, with the
// 2048 x 1536 window; only its message names 1296p.
// clang-format off
inline constexpr ImageMode kImageModes[] = {
    //            mode                 covers      lines/s   start-up
    //            window: rows, columns             frame   line
    MakeImageMode(IMAGE_MODE_2M_1080P, 1920, 1080, 39270.0f, StartUp::k2M1080p,
                  {0x00EA, 0x0521, 0x00C6, 0x0845}, 0x051C, 0x04E0),
    MakeImageMode(IMAGE_MODE_3M_1536P, 2048, 1536, 51300.0f, StartUp::k3M1536p,
                  {0x0006, 0x0605, 0x0086, 0x0885}, 0x062A, 0x045E),
    MakeImageMode(IMAGE_MODE_3M_1296P, 2304, 1296, 39270.0f, StartUp::k3M1296p,
                  {0x0006, 0x0605, 0x0086, 0x0885}, 0x062A, 0x045E),
};
// clang-format on

// The windows are of the sizes the modes start at.
static_assert(kImageModes[0].window.Width() == 1920 && kImageModes[0].window.Height() == 1080);
static_assert(kImageModes[1].window.Width() == 2048 && kImageModes[1].window.Height() == 1536);
static_assert(kImageModes[2].window.Width() == 2048 && kImageModes[2].window.Height() == 1536);

// The record of an image mode, null for a number that names no mode.
constexpr const ImageMode *FindImageMode(std::uint32_t mode) {
    for (const ImageMode &record : kImageModes) {
        if (record.mode == mode) {
            return &record;
        }
    }
    return nullptr;
}

// Lines per second in an image mode, 0 for a number that names no mode.
// (No pointer test here: GCC's -fsanitize=undefined makes one non-constant.)
constexpr float LineRate(std::uint32_t mode) {
    for (const ImageMode &record : kImageModes) {
        if (record.mode == mode) {
            return record.lineRate;
        }
    }
    return 0.0f;
}

static_assert(FrameLength(LineRate(IMAGE_MODE_2M_1080P), kMaxFps) == 1309);
static_assert(FrameLength(LineRate(IMAGE_MODE_3M_1296P), kMaxFps) == 1309);
static_assert(FrameLength(LineRate(IMAGE_MODE_3M_1536P), kMaxFps) == 1710);
static_assert(FrameLength(LineRate(IMAGE_MODE_2M_1080P), 25.0f) == 1570, "1570.8 truncates");
static_assert(FrameLength(LineRate(IMAGE_MODE_2M_1080P), 29.97f) == 1310);
static_assert(FrameLength(LineRate(IMAGE_MODE_2M_1080P), 0x1.4014dep+4f) == 1963,
              "not 1962 (double)");
static_assert(FrameLength(LineRate(IMAGE_MODE_3M_1536P), kMinFps) == 51300);
static_assert(FrameLength(LineRate(IMAGE_MODE_3M_1536P), kMinFps) <= kLinesMax,
              "every frame length fits 0x300A");
static_assert(kImageModes[0].pixelDetectFrameLines == 7854 &&
              kImageModes[0].pixelDetectIntegrationLines == 7852);
static_assert(kImageModes[1].pixelDetectFrameLines == 10260 &&
              kImageModes[1].pixelDetectIntegrationLines == 10258);
static_assert(kImageModes[2].pixelDetectFrameLines == 7854 &&
              kImageModes[2].pixelDetectIntegrationLines == 7852);

}  // namespace ar0330

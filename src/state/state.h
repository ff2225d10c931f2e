// SPDX-License-Identifier: MIT
// Process-wide driver state that is not exported. The exported variables are
// declared in the public header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ar0330/ar0330.h"
#include "sensor/image_modes.h"

namespace ar0330 {

inline constexpr std::uint8_t kLoadImageMode = IMAGE_MODE_3M_1536P;
// The frame length of the load-time image mode at the highest frame rate.
inline constexpr std::uint32_t kLoadFrameLines = FrameLength(LineRate(kLoadImageMode), kMaxFps);
static_assert(kLoadFrameLines == 1710);
inline constexpr std::size_t kIniPathSize = 256;
// Longest prefix sensor_set_inifile_path accepts; with the file name and the
// terminator the composed path still fits its buffer.
inline constexpr std::size_t kIniPrefixMax = 226;

constexpr bool IsWdr(std::uint32_t mode) {
    return mode == WDR_MODE_2TO1_HALF_RATE_FRAME || mode == WDR_MODE_2TO1_FULL_RATE_FRAME;
}

}  // namespace ar0330

#define AR0330_INI_DEFAULT_DIR "configs/"
#define AR0330_INI_FILE_NAME "ar0330_cfg.ini"

extern "C" {

extern std::uint32_t gu32FrameLines;      // current frame length in lines
extern std::uint32_t gu32BaseFrameLines;  // frame length at the configured frame rate
extern std::uint32_t bSnsRegsInfoInit;    // 0: the next fetch rebuilds the sync table
extern std::uint32_t bWdrFirstIntTime;    // 1: the next WDR integration time is the first
extern char gacIniFilePath[ar0330::kIniPathSize];

// Reached through SensorExpFunction only.
std::int32_t cmos_set_image_mode(ImageModeRequest *pstRequest);

}  // extern "C"

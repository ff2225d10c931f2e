// SPDX-License-Identifier: MIT
// The host's requests of an image mode and a WDR mode.
#include <cstdio>

#include "state/state.h"

namespace {

struct WdrModeName {
    std::uint32_t mode;
    const char *message;
};
constexpr WdrModeName kWdrModes[] = {
    {WDR_MODE_NONE, "linear mode"},
    {WDR_MODE_2TO1_HALF_RATE_FRAME, "2to1 half-rate frame WDR mode"},
    {WDR_MODE_2TO1_FULL_RATE_FRAME, "2to1 full-rate frame WDR mode"},
};

// Image mode for a requested size, 0 when no mode covers it.
std::uint8_t ClassifySize(std::uint16_t width, std::uint16_t height) {
    for (const ar0330::ImageMode &record : ar0330::kImageModes) {
        if (width <= record.maxWidth && height <= record.maxHeight) {
            return record.mode;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

std::int32_t cmos_set_image_mode(ImageModeRequest *pstRequest) {
    // Any call, refused or not, makes the next fetch rebuild the sync table.
    bSnsRegsInfoInit = 0;
    if (pstRequest == nullptr) {
        std::puts("null pointer when set image mode");
        return -1;
    }
    const std::uint8_t mode = ClassifySize(pstRequest->u16Width, pstRequest->u16Height);
    // Written so that a frame rate that is not a number is refused too.
    if (mode == 0 || !(pstRequest->f32Fps <= ar0330::kMaxFps)) {
        std::printf("Not support! Width:%d, Height:%d, Fps:%f\n", pstRequest->u16Width,
                    pstRequest->u16Height, static_cast<double>(pstRequest->f32Fps));
        return -1;
    }
    // Once the sensor runs, only a change of mode is news: its start-up
    // sequence runs at the next sensor_init.
    if (bSensorInit != 0 && mode == gu8SensorImageMode) {
        return -1;
    }
    gu8SensorImageMode = mode;
    return 0;
}

void cmos_set_wdr_mode(std::uint32_t u32Mode) {
    bSnsRegsInfoInit = 0;
    for (const auto &wdr : kWdrModes) {
        if (wdr.mode == u32Mode) {
            genSensorMode = u32Mode;
            std::puts(wdr.message);
            return;
        }
    }
    std::puts("NOT support this mode!");
}

}  // extern "C"

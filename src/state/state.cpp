// SPDX-License-Identifier: MIT
#include "state/state.h"

#include <cstring>

extern "C" {

SnsRegsInfo g_stSnsRegsInfo;
SnsRegsInfo g_stPreSnsRegsInfo;
std::uint8_t gu8SensorImageMode = ar0330::kLoadImageMode;
std::uint32_t genSensorMode = WDR_MODE_NONE;
std::uint32_t bSensorInit = 0;

std::uint32_t gu32FrameLines = ar0330::kLoadFrameLines;
std::uint32_t gu32BaseFrameLines = ar0330::kLoadFrameLines;
std::uint32_t bSnsRegsInfoInit = 0;
std::uint32_t bWdrFirstIntTime = 1;
char gacIniFilePath[ar0330::kIniPathSize] = AR0330_INI_DEFAULT_DIR AR0330_INI_FILE_NAME;

// The bus descriptor, the WDR alternation and the configuration path survive
// a reset: an open bus stays open.
void sensor_global_init(void) {
    gu8SensorImageMode = ar0330::kLoadImageMode;
    bSnsRegsInfoInit = 0;
    genSensorMode = WDR_MODE_NONE;
    gu32BaseFrameLines = ar0330::kLoadFrameLines;
    gu32FrameLines = ar0330::kLoadFrameLines;
    bSensorInit = 0;
    std::memset(&g_stSnsRegsInfo, 0, sizeof g_stSnsRegsInfo);
    std::memset(&g_stPreSnsRegsInfo, 0, sizeof g_stPreSnsRegsInfo);
}

}  // extern "C"

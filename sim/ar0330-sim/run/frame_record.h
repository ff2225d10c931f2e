// SPDX-License-Identifier: MIT
// A frame of the camera session as the frame table, the CSV and the chart
// show it.
#pragma once

#include <cstdint>
#include <vector>

#include "ar0330/types.h"
#include "ar0330_chip.h"

namespace ar0330::simcli {

struct FrameRecord {
    int frame = 0;
    double lux = 0.0;
    float fps = 0.0f;                // frame rate the host had set
    std::uint32_t frameLines = 0;    // frame length register while the frame was taken
    std::uint32_t intTime = 0;       // integration register (the long sub-frame in WDR)
    std::uint32_t shortIntTime = 0;  // integration register in the short sub-frame (WDR)
    std::uint32_t againCode = 0;     // analog gain code
    double again = 1.0;              // x
    std::uint32_t dgain = sim::chip::kDigitalGainUnit;  // digital gain register
    double brightness = 0.0;       // measured, 0 to 255 (the long sub-frame in WDR)
    double shortBrightness = 0.0;  // WDR only
    int target = 0;
    bool pixelDetect = false;
    // The host's sync-table writes during the frame: not bus steps (the bus
    // records those), but the entries, with the frames they waited.
    std::vector<SnsRegEntry> writes;
};

}  // namespace ar0330::simcli

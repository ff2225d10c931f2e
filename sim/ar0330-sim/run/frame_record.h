// SPDX-License-Identifier: MIT
// A frame of the camera session as the frame table, the CSV and the chart
// show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ar0330_chip.h"

namespace ar0330::simcli {

// A write of the host's sync table as the host made it: not a bus step (the
// bus records those), but the entry with the frames it waited.
struct SyncTableWrite {
    std::uint16_t reg;
    std::uint16_t value;
    std::uint8_t delay;  // frames the host waited before writing it
};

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
    std::vector<SyncTableWrite> writes;  // the host's sync-table writes during the frame
};

// The host's writes of a frame, "REG=VALUE" each ("(+1)" behind one that
// waited a frame), "-" for none.
std::string WritesText(const std::vector<SyncTableWrite> &writes);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// What ar0330-sim shows: a line per frame, a CSV file and an SVG chart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ar0330_chip.h"
#include "exposure_model.h"
#include "options.h"

namespace ar0330::simcli {

struct RegisterWrite {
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
    std::vector<RegisterWrite> writes;  // the host's sync-table writes during the frame
};

void PrintFrameHeader(std::FILE *out, bool wdr);
void PrintFrame(std::FILE *out, const FrameRecord &record, bool wdr);

bool WriteCsv(const std::string &path, const std::vector<FrameRecord> &records, bool wdr,
              std::string &error);
// What the last line of a run adds when the run ends at an exposure limit:
// empty, or ", clipped at ..." with the last frame's exposure.
std::string LimitNote(ExposureLimit limit, const FrameRecord &last);

// The exposure chart's title: size, frame rate, WDR mode and scene.
std::string ExposureChartTitle(const Options &options);
bool WritePlot(const std::string &path, const std::vector<FrameRecord> &records,
               const std::string &title, std::string &error);

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The camera around the driver: how bright the simulated sensor's picture is
// for a scene and its exposure registers, and the host's auto-exposure loop
// that decides the next exposure from that brightness.
#pragma once

#include <cstdint>

#include "ar0330/types.h"
#include "ar0330_chip.h"

namespace ar0330::simcli {

// What the sensor's registers hold while it takes one frame.
struct SensorExposure {
    std::uint32_t intTimeLines = 0;                     // chip::kCoarseIntegrationTime
    std::uint32_t againCode = 0;                        // chip::kAnalogGain
    std::uint32_t dgain = sim::chip::kDigitalGainUnit;  // chip::kGlobalGain
};

// The chip's analog gain of a gain code.
using sim::chip::AnalogGainOfCode;

// Mean picture level, 0 to 255, of a scene of the given lux at a line rate.
double Brightness(double lux, const SensorExposure &exposure, double linesPerSecond);

// The frame rate, in steps of half a frame per second between lowest and
// highest, whose longest integration time lets an exposure (lines at 1x)
// use at most 2x gain.
float FrameRateFor(double exposure, double linesPerSecond, float lowest, float highest);

// The host's decision for one frame, in the units of the AE callbacks.
struct AeDecision {
    std::uint32_t intTime = 0;       // lines; the long exposure in WDR
    std::uint32_t shortIntTime = 0;  // WDR only
    std::uint32_t againRequest = 0;  // linear gain asked of cmos_calc_again, 1024 = 1x
    std::uint32_t dgain = 128;
};

// A proportional loop in the logarithm of the exposure: each frame moves part
// of the way towards the exposure that would hit the target.
class AutoExposure {
  public:
    AutoExposure(int target, const AeSensorDefault &limits);

    // Total exposure in lines at 1x gain.
    double exposure() const { return exposure_; }
    int target() const { return target_; }

    // Integration-time bound for the long exposure (WDR), in lines.
    void SetIntTimeMax(std::uint32_t lines) { intTimeMax_ = lines; }
    std::uint32_t intTimeMax() const { return intTimeMax_; }

    // Takes the brightness measured in the last frame and decides the next exposure.
    void Update(double brightness);

    // Splits the exposure into integration time, then analog gain, then
    // digital gain. The analog gain comes back rounded by the driver, so the
    // digital gain is decided after it: see DigitalGainFor.
    AeDecision Split(bool wdr, std::uint32_t wdrRatio) const;
    std::uint32_t DigitalGainFor(std::uint32_t intTime, std::uint32_t again) const;

  private:
    int target_;
    double exposure_;
    std::uint32_t intTimeMin_;
    std::uint32_t intTimeMax_;
    std::uint32_t againMax_;
    std::uint32_t dgainMin_;
    std::uint32_t dgainMax_;
};

}  // namespace ar0330::simcli

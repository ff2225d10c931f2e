// SPDX-License-Identifier: MIT
// The camera around the driver: how bright the simulated sensor's picture is
// for a scene and its exposure registers, the host's auto-exposure loop that
// decides the next exposure from that brightness, and the host's first frame
// after the start-up.
#pragma once

#include <cstdint>
#include <string>

#include "ae_decision.h"
#include "ar0330/types.h"
#include "ar0330_chip.h"
#include "frame_cycle.h"

namespace ar0330::simcli {

struct HostSide;

// What the sensor's registers hold while it takes one frame.
struct SensorExposure {
    std::uint32_t intTimeLines = 0;                     // chip::kCoarseIntegrationTime
    std::uint32_t againCode = 0;                        // chip::kAnalogGain
    std::uint32_t dgain = sim::chip::kDigitalGainUnit;  // chip::kGlobalGain
};

// The exposure the simulated sensor holds now.
SensorExposure ExposureOnSensor();

// The chip's analog gain of a gain code.
using sim::chip::AnalogGainOfCode;

// Mean picture level, 0 to 255, of a scene of the given lux at a line rate.
double Brightness(double lux, const SensorExposure &exposure, double linesPerSecond);

// The frame rate, in steps of half a frame per second between lowest and
// highest, whose longest integration time (the frame less marginLines) lets
// an exposure (lines at 1x) use at most 2x gain.
float FrameRateFor(double exposure, double linesPerSecond, double marginLines, float lowest,
                   float highest);

// Where an exposure stands against the loop's range when the picture is off
// its target: as short as it goes and still too bright, or as long as it goes,
// at the highest gain, and still too dark.
enum class ExposureLimit { kNone, kShortest, kLongest };

// Exposure ratio of the two WDR exposures, in 1/64: 16 to 1.
inline constexpr std::uint32_t kWdrRatio = 16 * 64;

// A proportional loop in the logarithm of the exposure: each frame moves part
// of the way towards the exposure that would hit the target.
class AutoExposure {
  public:
    // Starts from the exposure the sensor holds (integration time times both
    // gains), so that the first decision corrects the picture it measured.
    AutoExposure(int target, const AeSensorDefault &limits, const SensorExposure &start);

    // Total exposure in lines at 1x gain.
    double exposure() const { return exposure_; }

    // Integration-time bound for the long exposure (WDR), in lines.
    void SetIntTimeMax(std::uint32_t lines) { limits_.u32IntTimeMax = lines; }

    // Takes the brightness measured in the last frame and decides the next exposure.
    void Update(double brightness);

    // Splits the exposure into integration time, then analog gain, then
    // digital gain. The analog gain comes back rounded by the driver, so the
    // digital gain is decided after it: see DigitalGainFor.
    sim::AeDecision Split(bool wdr) const;
    std::uint32_t DigitalGainFor(std::uint32_t intTime, std::uint32_t again) const;

    // The limit that holds the picture off its target at this brightness.
    ExposureLimit LimitAt(double brightness) const;

  private:
    // The longest exposure the limits allow, in lines at 1x gain.
    double Longest() const;

    int target_;
    AeSensorDefault limits_;
    double exposure_;
};

// Hands the loop's next exposure to the host's frame cycle: in WDR the short
// exposure held to what the frame leaves it, the digital gain decided after
// the driver has rounded the analog gain.
void ExposeNext(const AutoExposure &loop, bool wdr, sim::FrameCycle &cycle);

// The host's first frame after the start-up: its AE, which has measured
// nothing yet, holds the exposure the start-up left on the sensor (within
// the longest integration time of the requested frame rate) and hands it to
// the driver through the AE table; the host then fetches the sync table and
// writes the flagged entries over its own bus descriptor, as the simulator's
// frame loop does. These writes set the frame length of the requested frame
// rate and the first exposure. Runs it on the simulated platform, the AE
// aiming at `target`; false with `error` set when the host cannot open its
// bus.
bool RunFirstFrame(int target, HostSide &host, std::string &error);

}  // namespace ar0330::simcli

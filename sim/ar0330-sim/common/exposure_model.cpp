// SPDX-License-Identifier: MIT
#include "exposure_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver_harness.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::simcli {

SensorExposure ExposureOnSensor() {
    const sim::Bus &bus = sim::bus();
    return SensorExposure{bus.IntegrationLines(), bus.AnalogGainCode(), bus.DigitalGain()};
}

namespace {

// Picture level per lux-second at 1x gain: a frame of 100 lux needs about
// 20 ms to reach mid grey.
constexpr double kSensitivity = 60.0;
constexpr double kFullScale = 255.0;
// Share of the way to the ideal exposure taken each frame.
constexpr double kLoopGain = 0.6;
// Inside this band around the target the loop holds still.
constexpr double kHoldBand = 0.03;
// The most one frame may change the exposure by, up or down.
constexpr double kMaxStep = 4.0;

}  // namespace

double Brightness(double lux, const SensorExposure &exposure, double linesPerSecond) {
    const double seconds = exposure.intTimeLines / linesPerSecond;
    const double level = lux * seconds * AnalogGainOfCode(exposure.againCode) *
                         sim::chip::DigitalGainOf(exposure.dgain) * kSensitivity;
    return std::min(level, kFullScale);
}

float FrameRateFor(double exposure, double linesPerSecond, double marginLines, float lowest,
                   float highest) {
    constexpr double kGainBeforeSlowing = 2.0;
    const double lines = exposure / kGainBeforeSlowing + marginLines;
    const double fps = std::floor(linesPerSecond / lines * 2.0) / 2.0;
    return static_cast<float>(std::clamp(fps, 1.0 * lowest, 1.0 * highest));
}

AutoExposure::AutoExposure(int target, const AeSensorDefault &limits, const SensorExposure &start)
    : target_(target), limits_(limits) {
    const double held = start.intTimeLines * AnalogGainOfCode(start.againCode) *
                        sim::chip::DigitalGainOf(start.dgain);
    exposure_ = std::clamp(held, 1.0 * limits_.u32IntTimeMin, Longest());
}

double AutoExposure::Longest() const {
    return static_cast<double>(limits_.u32IntTimeMax) * limits_.u32AgainMax /
           double{AR0330_AE_GAIN_UNIT} * limits_.u32DgainMax / sim::chip::kDigitalGainUnit;
}

void AutoExposure::Update(double brightness) {
    const double measured = std::max(brightness, 0.5);
    double ratio = std::clamp(target_ / measured, 1.0 / kMaxStep, kMaxStep);
    if (std::fabs(ratio - 1.0) < kHoldBand) {
        return;
    }
    // A clipped picture hides how far off it is: at least halve the exposure.
    if (brightness >= kFullScale - 1.0) {
        ratio = std::min(ratio, 0.5);
    }
    exposure_ =
        std::clamp(exposure_ * std::pow(ratio, kLoopGain), 1.0 * limits_.u32IntTimeMin, Longest());
}

ExposureLimit AutoExposure::LimitAt(double brightness) const {
    if (exposure_ <= limits_.u32IntTimeMin && brightness > target_ * (1.0 + kHoldBand)) {
        return ExposureLimit::kShortest;
    }
    if (exposure_ >= Longest() && brightness < target_ * (1.0 - kHoldBand)) {
        return ExposureLimit::kLongest;
    }
    return ExposureLimit::kNone;
}

sim::AeDecision AutoExposure::Split(bool wdr) const {
    sim::AeDecision decision;
    const double lines =
        std::clamp(exposure_, 1.0 * limits_.u32IntTimeMin, 1.0 * limits_.u32IntTimeMax);
    decision.intTime = static_cast<std::uint32_t>(lines);
    if (wdr) {
        decision.shortIntTime =
            std::max<std::uint32_t>(limits_.u32IntTimeMin, decision.intTime * 64 / kWdrRatio);
    }
    const double gain = exposure_ / decision.intTime;
    decision.again =
        static_cast<std::uint32_t>(std::min(gain * AR0330_AE_GAIN_UNIT, 1.0 * limits_.u32AgainMax));
    return decision;
}

void ExposeNext(const AutoExposure &loop, bool wdr, sim::FrameCycle &cycle) {
    sim::AeDecision decision = loop.Split(wdr);
    if (wdr) {
        decision.shortIntTime =
            std::min(decision.shortIntTime, std::max(cycle.IntTimeMax(kWdrRatio), 1u));
    }
    cycle.Expose(decision,
                 [&](std::uint32_t again) { return loop.DigitalGainFor(decision.intTime, again); });
}

std::uint32_t AutoExposure::DigitalGainFor(std::uint32_t intTime, std::uint32_t again) const {
    const double rest = exposure_ / intTime / (again / double{AR0330_AE_GAIN_UNIT});
    const double code = std::round(rest * sim::chip::kDigitalGainUnit);
    return static_cast<std::uint32_t>(
        std::clamp(code, 1.0 * limits_.u32DgainMin, 1.0 * limits_.u32DgainMax));
}

bool RunFirstFrame(int target, HostSide &host, std::string &error) {
    sim::FrameCycle cycle;
    if (!cycle.Attach(sim::host(), &host.aeDefault)) {
        error = "the host holds no sensor or AE table";
        return false;
    }
    if (!cycle.OpenBus(error)) {
        return false;
    }
    const bool wdr = host.Wdr();
    // Nothing measured yet: the AE holds the exposure the start-up left.
    const AutoExposure loop(target, host.aeDefault, ExposureOnSensor());
    ExposeNext(loop, wdr, cycle);
    cycle.EndFrame();
    // Frame 1: what fell due before its exposure, and in WDR before the
    // short one.
    std::vector<SnsRegEntry> written;
    cycle.WriteDue(0, written);
    if (wdr) {
        cycle.WriteDue(1, written);
    }
    return true;
}

}  // namespace ar0330::simcli

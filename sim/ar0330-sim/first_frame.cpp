// SPDX-License-Identifier: MIT
#include "first_frame.h"

#include <algorithm>
#include <vector>

#include "exposure_model.h"
#include "frame_cycle.h"
#include "modes.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::simcli {

bool RunFirstFrame(const Options &o, HostSide &host, std::string &error) {
    sim::FrameCycle cycle;
    if (!cycle.Attach(sim::host(), &host.aeDefault)) {
        error = "the host holds no sensor or AE table";
        return false;
    }
    cycle.NoteWdrMode(o.wdrMode);
    if (!cycle.OpenBus(error)) {
        return false;
    }
    const bool wdr = IsWdr(o.wdrMode);
    // Nothing measured yet: the AE holds the exposure the start-up left.
    const sim::Bus &bus = sim::bus();
    const AutoExposure loop(
        o.target, host.aeDefault,
        SensorExposure{bus.IntegrationLines(), bus.AnalogGainCode(), bus.DigitalGain()});
    sim::AeDecision decision = loop.Split(wdr, kWdrRatio);
    if (wdr) {
        decision.shortIntTime =
            std::min(decision.shortIntTime, std::max(cycle.IntTimeMax(kWdrRatio), 1u));
    }
    cycle.Expose(decision,
                 [&](std::uint32_t again) { return loop.DigitalGainFor(decision.intTime, again); });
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

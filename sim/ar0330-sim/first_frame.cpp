// SPDX-License-Identifier: MIT
#include "first_frame.h"

#include <algorithm>
#include <vector>

#include "exposure_model.h"
#include "frame_cycle.h"
#include "modes.h"
#include "sim_host.h"

namespace ar0330::simcli {

bool RunFirstFrame(const Options &o, HostSide &host, std::string &error) {
    sim::FrameCycle cycle;
    cycle.Attach(sim::host(), &host.aeDefault);
    cycle.NoteWdrMode(o.wdrMode);
    if (!cycle.OpenBus(error)) {
        return false;
    }
    const bool wdr = IsWdr(o.wdrMode);
    const AutoExposure loop(o.target, host.aeDefault);
    const AeDecision decision = loop.Split(wdr, kWdrRatio);
    sim::FrameExposure exposure{decision.intTime, decision.shortIntTime, decision.againRequest, 0};
    if (wdr) {
        exposure.shortIntTime =
            std::min(exposure.shortIntTime, std::max(cycle.IntTimeMax(kWdrRatio), 1u));
    }
    cycle.Expose(exposure,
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

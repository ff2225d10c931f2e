// SPDX-License-Identifier: MIT
#include "first_frame.h"

#include <vector>

#include "exposure_model.h"
#include "frame_cycle.h"
#include "sim_host.h"

namespace ar0330::simcli {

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

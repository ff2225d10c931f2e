// SPDX-License-Identifier: MIT
#include "frame_cycle.h"

#include <algorithm>

namespace ar0330::sim {

// Holds the driver's register writes back until the exposure they belong to. EndFrame fetches the
// sync table, gives each flagged entry a frame and exposure number and inserts it in a queue
// sorted by both; WriteDue sends the front of that queue. Attach must succeed before EndFrame,
// which reaches the driver through the host pointer set there.
bool FrameCycle::Attach(const Host &host, AeSensorDefault *aeRecord) {
    if (!host.Sensor() || !host.Ae()) {
        return false;
    }
    host_ = &host;
    aeRecord_ = aeRecord;
    wdr_ = IsWdrMode(host.WdrMode());
    frame_ = 0;
    pending_.clear();
    return true;
}

void FrameCycle::SelectWdrMode(std::uint32_t mode) {
    Sensor().pfn_cmos_set_wdr_mode(mode);
    wdr_ = IsWdrMode(mode);
}

std::uint32_t FrameCycle::IntTimeMax(std::uint32_t ratio) const {
    std::uint32_t bound = 0;
    Ae().pfn_cmos_get_int_time_max(ratio, &bound);
    return bound;
}

void FrameCycle::WriteDue(int exposure, std::vector<SnsRegEntry> &written) {
    auto next = pending_.begin();
    for (; next != pending_.end(); ++next) {
        // The queue is sorted, so the first entry not yet due ends the scan; entries left from
        // earlier frames still go out.
        if (next->frame > frame_ || (next->frame == frame_ && next->exposure > exposure)) {
            break;
        }
        if (bus_.Write(next->entry)) {
            written.push_back(next->entry);
        }
    }
    // Refused writes leave the queue too and are not retried.
    pending_.erase(pending_.begin(), next);
}

std::int32_t FrameCycle::EndFrame() {
    const std::int32_t result = Fetch();
    if (result == 0) {
        const int exposures = wdr_ ? 2 : 1;
        for (std::uint32_t i = 0; i < table_.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
            const SnsRegEntry &entry = table_.astEntries[i];
            if (entry.bWrite == 0) {
                continue;
            }
            const int delay = entry.u8FrameDelay;
            // Delay 3 fetched in frame 5 gives frame 7, exposure 1 in WDR (3 / 2 = 1, 3 % 2 = 1),
            // but frame 9, exposure 0 in linear mode.
            const Pending write{frame_ + 1 + delay / exposures, delay % exposures, entry};
            // Behind everything that falls due at the same time or earlier.
            const auto at = std::upper_bound(
                pending_.begin(), pending_.end(), write, [](const Pending &a, const Pending &b) {
                    return a.frame != b.frame ? a.frame < b.frame : a.exposure < b.exposure;
                });
            pending_.insert(at, write);
        }
    }
    // The frame advances even when the fetch fails, so entries queued earlier still fall due.
    ++frame_;
    return result;
}

}  // namespace ar0330::sim

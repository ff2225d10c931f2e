// SPDX-License-Identifier: MIT
// The ISP host's frame cycle. Each frame the host's AE algorithm decides the
// exposure of the next frame, and the host hands the decision to the driver
// through the AE table it holds: the integration time (in WDR the long and
// then the short exposure of the pair), the analog gain rounded by the driver
// to a step of the sensor, and both gains. It then fetches the register sync
// table through the sensor table and queues every flagged entry by its frame
// delay. Before each exposure it writes what has fallen due to the sensor over
// its own bus descriptor, with the addresses and widths the entry carries.
//
// A frame delay counts exposures. A linear frame has one, so an entry with
// delay d fetched during frame n reaches the sensor before frame n + 1 + d. A
// WDR frame has two, long then short: the entries fetched during frame n reach
// the sensor before the long exposure of frame n + 1, and those with delay 1
// (the second integration time) before its short exposure.
//
// The two halves can be used apart. Expose and Fetch are the driver's
// per-frame path: they call the driver and nothing else, allocate nothing and
// make no system call. EndFrame and WriteDue are the host's own work: its
// queue and its bus writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ae_decision.h"
#include "ar0330/types.h"
#include "host_bus.h"
#include "sim_host.h"

namespace ar0330::sim {

// The analog gain step the driver rounded a request to.
struct GainStep {
    std::uint32_t gain = 0;   // AR0330_AE_GAIN_UNIT = 1x
    std::uint32_t index = 0;  // the step, as cmos_update_gains takes it
};

class FrameCycle {
  public:
    FrameCycle() = default;
    FrameCycle(const FrameCycle &) = delete;
    FrameCycle &operator=(const FrameCycle &) = delete;

    // Calls the driver through the sensor and AE tables the host holds, for
    // as long as both stay registered, and on the AE record the host owns
    // (AE callbacks that change the frame fill it in). False when either
    // table is not registered. The cycle starts at frame 0, in the WDR mode
    // the host selected, with nothing queued.
    bool Attach(const Host &host, AeSensorDefault *aeRecord);

    const SensorExpFunction &Sensor() const { return *host_->Sensor(); }
    const AeExpFunction &Ae() const { return *host_->Ae(); }

    // Selects the WDR mode through the sensor table; in WDR every frame is a
    // pair of exposures from then on.
    void SelectWdrMode(std::uint32_t mode);
    bool Wdr() const { return wdr_; }

    // --- The driver's per-frame path ------------------------------------
    // Hands one decision to the driver and returns the gain step it chose.
    // The digital gain comes from dgainFor(rounded gain) when the host's AE
    // makes up the rounding with it, else from the decision.
    template <typename DigitalGainFor>
    GainStep Expose(const AeDecision &decision, DigitalGainFor &&dgainFor) {
        const AeExpFunction &ae = Ae();
        ae.pfn_cmos_update_int_time(decision.intTime);
        if (wdr_) {
            ae.pfn_cmos_update_int_time(decision.shortIntTime);
        }
        GainStep step{decision.again, 0};
        ae.pfn_cmos_calc_again(&step.gain, &step.index);
        ae.pfn_cmos_update_gains(step.index, dgainFor(step.gain));
        return step;
    }
    GainStep Expose(const AeDecision &decision) {
        return Expose(decision, [&decision](std::uint32_t) { return decision.dgain; });
    }
    // Fetches the sync table into the host's record; the driver's result.
    std::int32_t Fetch() { return Sensor().pfn_cmos_get_sns_regs_info(&table_); }
    // The host's record of the last fetch (writable, so that a test can fill
    // it with a pattern before a fetch).
    SnsRegsInfo &Table() { return table_; }
    const SnsRegsInfo &Table() const { return table_; }

    // The other AE callbacks, on the host's AE record.
    void SetFps(float fps) { Ae().pfn_cmos_set_fps(fps, aeRecord_); }
    void SetFrameLines(std::uint32_t lines) { Ae().pfn_cmos_set_frame_lines(lines, aeRecord_); }
    // The WDR bound of the long exposure for an exposure ratio in 1/64; 0
    // in linear mode, where the driver gives none.
    std::uint32_t IntTimeMax(std::uint32_t ratio) const;

    // --- The host's own work --------------------------------------------
    bool OpenBus(std::string &error) { return bus_.Open(error); }
    int BusFd() const { return bus_.fd(); }
    int frame() const { return frame_; }

    // Writes the queued entries due before exposure `exposure` of the current
    // frame (0; in WDR 1 for the short exposure) and appends those the bus
    // took to `written`, in order.
    void WriteDue(int exposure, std::vector<SnsRegEntry> &written);
    // Fetches the sync table, queues its flagged entries and starts the next
    // frame; the fetch's result.
    std::int32_t EndFrame();

  private:
    struct Pending {
        int frame;     // the frame it is written in
        int exposure;  // before which of the frame's exposures
        SnsRegEntry entry;
    };

    // The host's record, aligned as a record of its own would be: the fetch
    // copies all of it.
    alignas(16) SnsRegsInfo table_{};
    const Host *host_ = nullptr;
    AeSensorDefault *aeRecord_ = nullptr;
    bool wdr_ = false;
    int frame_ = 0;
    std::vector<Pending> pending_;  // in the order they fall due
    HostBus bus_;
};

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
// The simulated ISP host. It defines the six registration functions, records
// every call with copies of what was handed over (the driver's tables live on
// its stack), answers with a status set per function and can then call the
// driver back through the tables it holds, as the real host does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ar0330/types.h"

namespace ar0330::sim {

enum class HostCall { kIspReg, kAeReg, kAwbReg, kIspUnreg, kAeUnreg, kAwbUnreg };
inline constexpr int kHostCallCount = 6;

const char *HostCallName(HostCall call);

struct HostRecord {
    HostCall call;
    std::int32_t dev;
    std::int32_t sensorId;
    bool hasLib;  // the AE and AWB functions take a descriptor
    LibDesc lib;  // copy of the descriptor, zero when hasLib is false
};

// Whether a WDR mode makes every frame a pair of exposures.
inline bool IsWdrMode(std::uint32_t mode) {
    return mode == WDR_MODE_2TO1_HALF_RATE_FRAME || mode == WDR_MODE_2TO1_FULL_RATE_FRAME;
}

class Host {
  public:
    // Forgets every call, table, status and the WDR mode.
    void Reset();
    // The status the given function answers from now on (0 by default).
    void SetStatus(HostCall call, std::int32_t status);

    const std::vector<HostRecord> &Log() const { return log_; }

    // Tables held after a successful registration, dropped by a successful
    // unregistration: the one record of what the driver registered. The
    // frame cycle and the simulator call the driver through these.
    const std::optional<SensorExpFunction> &Sensor() const { return sensor_; }
    const std::optional<AeExpFunction> &Ae() const { return ae_; }
    const std::optional<AwbExpFunction> &Awb() const { return awb_; }

    // Called by the registration functions.
    std::int32_t Record(HostCall call, std::int32_t dev, std::int32_t sensorId, const LibDesc *lib);
    void Hold(const SensorExpFunction &table) { sensor_ = table; }
    void Hold(const AeExpFunction &table) { ae_ = table; }
    void Hold(const AwbExpFunction &table) { awb_ = table; }
    // The host selects a WDR mode through the sensor table it holds and
    // keeps it: the frame cycle takes it from here.
    void SelectWdrMode(std::uint32_t mode) {
        sensor_->pfn_cmos_set_wdr_mode(mode);
        wdrMode_ = mode;
    }
    std::uint32_t WdrMode() const { return wdrMode_; }

    void DropSensor() { sensor_.reset(); }
    void DropAe() { ae_.reset(); }
    void DropAwb() { awb_.reset(); }

  private:
    std::vector<HostRecord> log_;
    std::int32_t status_[kHostCallCount] = {};
    std::optional<SensorExpFunction> sensor_;
    std::optional<AeExpFunction> ae_;
    std::optional<AwbExpFunction> awb_;
    std::uint32_t wdrMode_ = WDR_MODE_NONE;
};

// The one host of the process.
Host &host();

}  // namespace ar0330::sim

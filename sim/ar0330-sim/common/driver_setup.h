// SPDX-License-Identifier: MIT
// What a host does before the sensor starts, for the simulator's one-shot
// modes (--defaults, --i2ctransfer, --expect, --compare): register, reset the
// driver, select the WDR and image modes, fetch every default and set the
// frame rate, all through the tables the driver handed the simulated host.
#pragma once

#include <string>

#include "ar0330/types.h"
#include "driver_output.h"
#include "exit_status.h"
#include "options.h"

namespace ar0330::simcli {

// The records the host fetched. The tables it calls the driver through are
// the ones sim::host() holds.
struct HostSide {
    IspCmosDefault isp{};
    IspBlackLevel blackLevel{};
    AeSensorDefault aeDefault{};
    AwbSensorDefault awbDefault{};
};

// Powers the simulated platform on afresh and configures the driver; the
// driver's lines go out through `driver`: all it printed is held back on
// return, for the caller to release once the run may be shown, and dropped
// when the driver refuses the request. Returns kExitOk, or the exit status
// with `error` set: kExitBadArguments for a size or frame rate no image mode
// takes.
int ConfigureDriver(const Options &options, DriverOutput &driver, HostSide &host,
                    std::string &error);

// Stops the sensor and withdraws the registration.
int StopDriver(DriverOutput &driver, std::string &error);

}  // namespace ar0330::simcli

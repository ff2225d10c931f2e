// SPDX-License-Identifier: MIT
// The camera session: the ISP host and the camera application around the
// real libar0330.so. It registers the driver, configures it, starts the
// sensor, optionally runs a register script, then follows the scene frame by
// frame with the host's AE and frame cycle, and stops and unregisters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bringup_options.h"
#include "option_values.h"
#include "scene.h"
#include "vcd_writer.h"

namespace ar0330::simcli {

struct RunOptions {
    RequestOptions request;
    float minFps = 0.0f;  // 0: the frame rate stays at fps
    int frames = 60;
    Scene scene;
    int target = 118;
    bool realtime = false;
    bool trace = false;
    std::string scriptPath;
    std::optional<PixelDetectWindow> pixelDetect;
    std::string csvPath;
    std::string plotPath;
    // --vcd: the session's bus as a Value Change Dump, at --bus-speed.
    std::string vcdPath;
    std::uint32_t busHz = 100000;
    WireFault vcdFault;
};

// Returns the exit status.
int RunCameraSession(const RunOptions &options);

}  // namespace ar0330::simcli

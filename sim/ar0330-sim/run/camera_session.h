// SPDX-License-Identifier: MIT
// The camera session: the ISP host and the camera application around the
// real libar0330.so. It registers the driver, configures it, starts the
// sensor, optionally runs a register script, then follows the scene frame by
// frame with the host's AE and frame cycle, and stops and unregisters.
// The scene (scene.cpp) is a brightness profile over the frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bringup_options.h"
#include "option_values.h"
#include "vcd_writer.h"

namespace ar0330::simcli {

// Synthetic scene: its brightness per frame, in lux.
struct Scene {
    enum class Kind { kConstant, kStep, kRamp } kind = Kind::kStep;
    double from = 100.0;  // indoor
    double to = 10000.0;  // daylight
    int at = -1;          // step frame; -1: half way through the run

    double LuxAt(int frame, int frames) const;
    std::string Describe(int frames) const;
    int StepAt(int frames) const { return at < 0 ? frames / 2 : at; }
};

// "const:LUX", "step:FROM:TO[@FRAME]" or "ramp:FROM:TO". False on a malformed text.
bool ParseScene(const std::string &text, Scene &scene);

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

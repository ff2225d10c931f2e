// SPDX-License-Identifier: MIT
// Synthetic scene: its brightness per frame, in lux.
#pragma once

#include <string>

namespace ar0330::simcli {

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

}  // namespace ar0330::simcli

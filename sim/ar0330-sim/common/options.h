// SPDX-License-Identifier: MIT
// What ar0330-sim's command line asks for: each tool reads the fields its
// own options set and leaves the others at their defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "request.h"
#include "same_file.h"
#include "scene.h"
#include "wire_fault.h"

namespace ar0330::simcli {

struct PixelDetectWindow {
    int from = 0;  // first frame with pixel detect on
    int to = 0;    // first frame with it off again
};

struct Options {
    Request request;
    // Which of the request's parts the command line named: a capture's
    // header fills in the others.
    bool sizeGiven = false;
    bool fpsGiven = false;
    bool wdrGiven = false;
    float minFps = 0.0f;  // 0: the frame rate stays at fps
    int frames = 60;
    Scene scene;
    bool sceneGiven = false;
    int target = 118;
    bool realtime = false;
    bool trace = false;
    std::string scriptPath;
    std::optional<PixelDetectWindow> pixelDetect;
    int i2cBus = 0;
    std::string csvPath;
    std::string plotPath;
    // --vcd: the session's bus as a Value Change Dump, at --bus-speed.
    std::string vcdPath;
    std::uint32_t busHz = 100000;
    WireFault vcdFault;

    // defaults
    bool printDefaults = false;  // print the view (also without --print
                                 // where no file is named)
    std::string jsonPath;        // --json: write them as JSON
    std::string curvesPath;      // --plot-curves: draw the tone curves
    std::string comparePath;     // compare FILE: check a capture
    std::string decodePath;      // decode FILE: explain a capture or a state file
    // --ignore: registers compare leaves out, in the order given.
    std::vector<std::uint16_t> ignore;
    std::string wirePath;     // wire FILE: check a decoded bus capture
    double sampleRate = 0.0;  // --samplerate: of that capture, in Hz
    // The output files asked for, in the order a run writes them, each with
    // its option; the harness checks them as one set before the run.
    std::vector<NamedFile> Outputs() const {
        std::vector<NamedFile> files;
        const std::pair<const char *, const std::string *> named[] = {
            {"--csv", &csvPath},   {"--plot", &plotPath},          {"--vcd", &vcdPath},
            {"--json", &jsonPath}, {"--plot-curves", &curvesPath},
        };
        for (const auto &[option, path] : named) {
            if (!path->empty()) {
                files.push_back({option, *path});
            }
        }
        return files;
    }
    // The files the run reads, which no output may overwrite.
    std::vector<NamedFile> Inputs() const {
        std::vector<NamedFile> files;
        const std::pair<const char *, const std::string *> named[] = {
            {"the script file", &scriptPath},
            {"the capture", &comparePath},
            {"the capture", &decodePath},
            {"the capture", &wirePath},
        };
        for (const auto &[what, path] : named) {
            if (!path->empty()) {
                files.push_back({what, *path});
            }
        }
        return files;
    }
};

// The request in words: "1920x1080 at 30 fps, linear", the frame rate's floor
// beside it where the loop may lower it.
std::string RequestText(const Options &options);

}  // namespace ar0330::simcli

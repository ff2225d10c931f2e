// SPDX-License-Identifier: MIT
#include "scene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ar0330::simcli {

namespace {

// Describes how the light on the scene changes over a run: constant, one step, or a linear ramp.
// ParseScene builds a Scene from text such as "step:100:400@20"; LuxAt then gives the level for a
// frame and Describe the wording for the header.
bool ParseLux(const std::string &text, double &lux) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    lux = std::strtod(text.c_str(), &end);
    // Text left behind the number is refused, and the comparisons also rule out zero, infinity and
    // NaN.
    return *end == '\0' && lux > 0.0 && lux < 1e7;
}

}  // namespace

double Scene::LuxAt(int frame, int frames) const {
    switch (kind) {
        case Kind::kConstant:
            return from;
        case Kind::kStep:
            // A negative `at` means no frame was given and puts the step halfway: of 10 frames, 0
            // to 4 get `from` and 5 to 9 get `to`.
            return frame < (at < 0 ? frames / 2 : at) ? from : to;
        case Kind::kRamp:
            // The last frame lands exactly on `to`: 100 to 500 over 5 frames gives 100, 200, 300,
            // 400, 500. A single frame would divide by zero, hence the guard.
            return frames <= 1 ? from : from + (to - from) * frame / (frames - 1);
    }
    return from;
}

std::string Scene::Describe(int frames) const {
    char text[96];
    switch (kind) {
        case Kind::kConstant:
            std::snprintf(text, sizeof text, "constant %.0f lux", from);
            break;
        case Kind::kStep:
            std::snprintf(text, sizeof text, "%.0f lux, stepping to %.0f lux at frame %d", from, to,
                          at < 0 ? frames / 2 : at);
            break;
        case Kind::kRamp:
            std::snprintf(text, sizeof text, "ramp from %.0f to %.0f lux", from, to);
            break;
    }
    return text;
}

bool ParseScene(const std::string &text, Scene &scene) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string kind = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    // Filled in here and copied out only at the end, so a refused text leaves the caller's scene
    // as it was.
    Scene parsed;
    if (kind == "const") {
        parsed.kind = Scene::Kind::kConstant;
        if (!ParseLux(rest, parsed.from)) {
            return false;
        }
        parsed.to = parsed.from;
    } else if (kind == "step" || kind == "ramp") {
        parsed.kind = kind == "step" ? Scene::Kind::kStep : Scene::Kind::kRamp;
        if (kind == "step") {
            const std::size_t atSign = rest.find('@');
            if (atSign != std::string::npos) {
                const std::string frame = rest.substr(atSign + 1);
                char *end = nullptr;
                const long at = std::strtol(frame.c_str(), &end, 10);
                if (frame.empty() || *end != '\0' || at < 0 || at > 1000000) {
                    return false;
                }
                parsed.at = static_cast<int>(at);
                // The frame is cut off so that only the two levels remain for the split below.
                rest.resize(atSign);
            }
        }
        const std::size_t second = rest.find(':');
        if (second == std::string::npos || !ParseLux(rest.substr(0, second), parsed.from) ||
            !ParseLux(rest.substr(second + 1), parsed.to)) {
            return false;
        }
    } else {
        return false;
    }
    scene = parsed;
    return true;
}

}  // namespace ar0330::simcli

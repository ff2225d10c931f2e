// SPDX-License-Identifier: MIT
#include "scene.h"

#include <cstdio>
#include <limits>
#include <string>

#include "decimal.h"
#include "input_limits.h"

namespace ar0330::simcli {

namespace {

using sim::ShownNumber;

bool ParseLux(const std::string &text, double &lux) {
    sim::Decimal number;
    // A double holds 15 significant digits whole: more would be run, and
    // shown, as another brightness.
    if (!number.Read(text) || number.Compare(0.0) <= 0 || number.Compare(kBrightestLux) >= 0 ||
        number.SignificantDigits() > std::numeric_limits<double>::digits10) {
        return false;
    }
    lux = number.Value();
    return true;
}

}  // namespace

double Scene::LuxAt(int frame, int frames) const {
    switch (kind) {
        case Kind::kConstant:
            return from;
        case Kind::kStep:
            return frame < (at < 0 ? frames / 2 : at) ? from : to;
        case Kind::kRamp:
            return frames <= 1 ? from : from + (to - from) * frame / (frames - 1);
    }
    return from;
}

std::string Scene::Describe(int frames) const {
    char text[160];
    // What the run's frames see: a step at its first frame, or a ramp of a
    // single frame, is a constant scene.
    const int stepAt = at < 0 ? frames / 2 : at;
    if ((kind == Kind::kStep && stepAt == 0) || (kind == Kind::kRamp && frames <= 1)) {
        std::snprintf(text, sizeof text, "constant %s lux", ShownNumber(LuxAt(0, frames)).c_str());
        return text;
    }
    switch (kind) {
        case Kind::kConstant:
            std::snprintf(text, sizeof text, "constant %s lux", ShownNumber(from).c_str());
            break;
        case Kind::kStep:
            std::snprintf(text, sizeof text, "%s lux, stepping to %s lux at frame %d",
                          ShownNumber(from).c_str(), ShownNumber(to).c_str(), stepAt);
            break;
        case Kind::kRamp:
            std::snprintf(text, sizeof text, "ramp from %s to %s lux", ShownNumber(from).c_str(),
                          ShownNumber(to).c_str());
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
                long at = 0;
                if (!sim::ReadWhole(frame, 0L, kLargestIndex, at)) {
                    return false;
                }
                parsed.at = static_cast<int>(at);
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

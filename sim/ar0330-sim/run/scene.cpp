// SPDX-License-Identifier: MIT
#include "camera_session.h"

#include <limits>
#include <map>

#include "decimal.h"
#include "input_limits.h"

namespace ar0330::simcli {
namespace {

using sim::ShownNumber;

// Turns a scene text into a brightness profile and evaluates or describes it for a run of a given
// length. Brightness must lie strictly between zero and the upper limit, and is stored only after
// every check has passed. The run length is passed in on each query, since a step without a frame
// and the slope of a ramp both depend on it.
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
            // The step frame itself already has the new brightness: with 60 frames and no step
            // frame given, frames 0 to 29 see from and 30 onwards see to.
            return frame < StepAt(frames) ? from : to;
        case Kind::kRamp:
            // Dividing by frames - 1 makes the last frame reach to exactly: from 100 to 200 over
            // five frames, frame 1 gets 125 and frame 4 gets 200. A single frame would divide by
            // zero, hence the test.
            return frames <= 1 ? from : from + (to - from) * frame / (frames - 1);
    }
    return from;
}

std::string Scene::Describe(int frames) const {
    // What the run's frames see: a step at its first frame, or a ramp of a
    // single frame, is a constant scene.
    if (kind == Kind::kConstant || (kind == Kind::kStep && StepAt(frames) == 0) ||
        (kind == Kind::kRamp && frames <= 1)) {
        // Asking LuxAt for frame 0 gives the right end: to for a step at frame 0, from otherwise.
        return "constant " + ShownNumber(LuxAt(0, frames)) + " lux";
    }
    if (kind == Kind::kStep) {
        return ShownNumber(from) + " lux, stepping to " + ShownNumber(to) + " lux at frame " +
               std::to_string(StepAt(frames));
    }
    return "ramp from " + ShownNumber(from) + " to " + ShownNumber(to) + " lux";
}

bool ParseScene(const std::string &text, Scene &scene) {
    static const std::map<std::string, Scene::Kind> kKinds = {{"const", Scene::Kind::kConstant},
                                                              {"step", Scene::Kind::kStep},
                                                              {"ramp", Scene::Kind::kRamp}};
    const std::size_t colon = text.find(':');
    const auto kind = kKinds.find(text.substr(0, colon));
    if (colon == std::string::npos || kind == kKinds.end()) {
        return false;
    }
    // Parsing into a local leaves the caller's scene untouched when the text is refused.
    Scene parsed;
    parsed.kind = kind->second;
    std::string rest = text.substr(colon + 1);
    const std::size_t atSign = rest.find('@');
    // "100:200@5" becomes step frame 5 and the rest "100:200". For the other kinds an '@' stays in
    // the text that ParseLux judges.
    if (parsed.kind == Scene::Kind::kStep && atSign != std::string::npos) {
        long at = 0;
        if (!sim::ReadWhole(std::string_view(rest).substr(atSign + 1), 0L, kLargestIndex, at)) {
            return false;
        }
        parsed.at = static_cast<int>(at);
        rest.resize(atSign);
    }
    // FROM for a constant scene, FROM:TO for the others.
    const bool constant = parsed.kind == Scene::Kind::kConstant;
    const std::size_t second = rest.find(':');
    // A constant must have no second colon and the others must have one. Without one, substr takes
    // the whole rest as FROM.
    if (constant != (second == std::string::npos) ||
        !ParseLux(rest.substr(0, second), parsed.from) ||
        (!constant && !ParseLux(rest.substr(second + 1), parsed.to))) {
        return false;
    }
    if (constant) {
        parsed.to = parsed.from;
    }
    scene = parsed;
    return true;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// What a run asks of the driver: the picture size, the frame rate, the WDR
// mode, the start-up sequence and whether the host's first frame follows.
// The command line produces it; a bring-up script's header and a capture's
// carry it.
#pragma once

#include <cstdint>

#include "ar0330/types.h"

namespace ar0330::simcli {

struct Request {
    std::uint16_t width = 1920;
    std::uint16_t height = 1080;
    float fps = 30.0f;
    std::uint32_t wdrMode = WDR_MODE_NONE;
    // An exported start-up sequence run in place of the one sensor_init
    // chooses (null): a name FindSequence gives, so that one sequence is one
    // pointer.
    const char *sequence = nullptr;
    bool firstFrame = true;

    bool operator==(const Request &other) const {
        return width == other.width && height == other.height && fps == other.fps &&
               wdrMode == other.wdrMode && sequence == other.sequence &&
               firstFrame == other.firstFrame;
    }
    bool operator!=(const Request &other) const { return !(*this == other); }
};

// The request, and which of its parts the command line named: the tools that
// read a capture take the others from its header.
struct RequestOptions {
    Request request;
    bool sizeGiven = false;
    bool fpsGiven = false;
    bool wdrGiven = false;
};

}  // namespace ar0330::simcli

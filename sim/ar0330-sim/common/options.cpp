// SPDX-License-Identifier: MIT
#include "options.h"

#include <cstdio>

#include "mode_names.h"

namespace ar0330::simcli {

// Builds the request's text in a fixed buffer, adding the floor only when minFps is above zero and
// below the requested rate: 30 with a minFps of 15 reads "30 fps (down to 15)".
std::string RequestText(const Options &o) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%ux%u at %g fps", o.request.width,
                                     o.request.height, static_cast<double>(o.request.fps));
    if (o.minFps > 0.0f && o.minFps < o.request.fps && length > 0) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      " (down to %g)", static_cast<double>(o.minFps));
    }
    return std::string(text) + ", " + WdrModeName(o.request.wdrMode);
}

}  // namespace ar0330::simcli

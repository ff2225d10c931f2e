// SPDX-License-Identifier: MIT
#include "mode_names.h"

#include <cmath>
#include <cstdio>

#include "ar0330/types.h"
#include "sensor/image_modes.h"

namespace ar0330::simcli {
namespace {

// The first mode, other than `self`, that `match` holds for.
template <typename Match>
const ImageMode *OtherMode(const ImageMode &self, Match match) {
    for (const ImageMode &mode : kImageModes) {
        if (&mode != &self && match(mode)) {
            return &mode;
        }
    }
    return nullptr;
}

bool StartsItsOwnSize(const ImageMode &m) {
    return m.window.Width() == m.maxWidth && m.window.Height() == m.maxHeight;
}

}  // namespace

std::string ImageModeName(unsigned mode) {
    const ImageMode *m = FindImageMode(mode);
    if (m == nullptr) {
        return "?";
    }
    // "2M 1080p": the megapixels of the largest request, and its lines.
    const long megapixels = std::lround(m->maxWidth * static_cast<double>(m->maxHeight) / 1e6);
    return std::to_string(megapixels) + "M " + std::to_string(m->maxHeight) + "p";
}

std::string ImageModeNote(unsigned mode) {
    const ImageMode *m = FindImageMode(mode);
    if (m == nullptr || StartsItsOwnSize(*m)) {
        return "";
    }
    // A mode named for a size it does not start: the mode whose window it
    // starts, and the mode whose line rate its AE uses.
    std::string note = "starts the " + std::to_string(m->window.Width()) + "x" +
                       std::to_string(m->window.Height()) + " window";
    const ImageMode *window = OtherMode(*m, [m](const ImageMode &o) {
        return StartsItsOwnSize(o) && o.window.Width() == m->window.Width() &&
               o.window.Height() == m->window.Height();
    });
    if (window != nullptr) {
        note += " of image mode " + std::to_string(window->mode);
    }
    if (window == nullptr || window->lineRate != m->lineRate) {
        const ImageMode *rate = OtherMode(*m, [m](const ImageMode &o) {
            return StartsItsOwnSize(o) && o.lineRate == m->lineRate;
        });
        if (rate != nullptr) {
            note += "; the AE uses the " + std::to_string(rate->maxHeight) +
                    "p line rate of image mode " + std::to_string(rate->mode);
        }
    }
    return note;
}

void PrintImageModeNote(std::FILE *out, unsigned mode) {
    if (const std::string note = ImageModeNote(mode); !note.empty()) {
        std::fprintf(out, "  note         %s\n", note.c_str());
    }
}

const char *WdrModeName(std::uint32_t mode) {
    switch (mode) {
        case WDR_MODE_2TO1_HALF_RATE_FRAME:
            return "2to1 half-rate WDR";
        case WDR_MODE_2TO1_FULL_RATE_FRAME:
            return "2to1 full-rate WDR";
    }
    return "linear";
}

namespace {

struct WdrOption {
    const char *name;
    std::uint32_t mode;
};
constexpr WdrOption kWdrOptions[] = {
    {"none", WDR_MODE_NONE},
    {"2to1-half", WDR_MODE_2TO1_HALF_RATE_FRAME},
    {"2to1-full", WDR_MODE_2TO1_FULL_RATE_FRAME},
};

}  // namespace

bool ParseWdr(const std::string &text, std::uint32_t &mode) {
    for (const WdrOption &option : kWdrOptions) {
        if (text == option.name) {
            mode = option.mode;
            return true;
        }
    }
    return false;
}

const char *WdrOptionName(std::uint32_t mode) {
    for (const WdrOption &option : kWdrOptions) {
        if (option.mode == mode) {
            return option.name;
        }
    }
    return "?";
}

std::string PictureText(const Request &r) {
    char text[64];
    std::snprintf(text, sizeof text, "%ux%u at %g fps", r.width, r.height,
                  static_cast<double>(r.fps));
    return text;
}

std::string RequestText(const Request &r, float minFps) {
    std::string text = PictureText(r);
    if (minFps > 0.0f && minFps < r.fps) {
        char floor[48];
        std::snprintf(floor, sizeof floor, " (down to %g)", static_cast<double>(minFps));
        text += floor;
    }
    return text + ", " + WdrModeName(r.wdrMode);
}

}  // namespace ar0330::simcli

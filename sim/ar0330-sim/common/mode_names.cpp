// SPDX-License-Identifier: MIT
#include "mode_names.h"

#include <cmath>
#include <cstdio>

#include "ar0330/types.h"
#include "format.h"

namespace ar0330::simcli {
namespace {

// The first of `items` that `match` holds for, or null.
template <typename T, std::size_t N, typename Match>
const T *First(const T (&items)[N], Match match) {
    // Iterates by reference because the result points into `items` itself; the address of a copy
    // would dangle.
    for (const T &item : items) {
        if (match(item)) {
            return &item;
        }
    }
    return nullptr;
}

// True where the window a mode starts is exactly its largest request. Modes that fail this are the
// ones ImageModeNote explains.
bool StartsItsOwnSize(const ImageMode &m) {
    return m.window.Width() == m.maxWidth && m.window.Height() == m.maxHeight;
}

// The WDR modes: the --wdr name, and the name the simulator shows.
struct WdrName {
    const char *option;
    std::uint32_t mode;
    const char *shown;
};
// Capture headers carry the option names, written by WdrOptionName and read by ParseWdr, so
// renaming one makes earlier captures unreadable.
constexpr WdrName kWdrNames[] = {
    {"none", WDR_MODE_NONE, "linear"},
    {"2to1-half", WDR_MODE_2TO1_HALF_RATE_FRAME, "2to1 half-rate WDR"},
    {"2to1-full", WDR_MODE_2TO1_FULL_RATE_FRAME, "2to1 full-rate WDR"},
};

const WdrName *WdrOf(std::uint32_t mode) {
    return First(kWdrNames, [mode](const WdrName &n) { return n.mode == mode; });
}

}  // namespace

std::string ImageModeName(unsigned mode) {
    const ImageMode *m = FindImageMode(mode);
    if (m == nullptr) {
        return "?";
    }
    // "2M 1080p": the megapixels of the largest request, and its lines.
    const long megapixels = std::lround(m->maxWidth * static_cast<double>(m->maxHeight) / 1e6);
    // Rounded to the nearest million: 1920 x 1080 is 2.07 million pixels and gives "2M 1080p",
    // while 640 x 360 would give "0M 360p".
    return std::to_string(megapixels) + "M " + std::to_string(m->maxHeight) + "p";
}

const ImageMode *ModeStarting(std::uint32_t width, std::uint32_t height, unsigned other) {
    // `other` keeps the mode being explained out of its own search. If several modes fit, the
    // first in the table wins.
    return First(kImageModes, [&](const ImageMode &m) {
        return m.mode != other && StartsItsOwnSize(m) && m.window.Width() == width &&
               m.window.Height() == height;
    });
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
    const ImageMode *window = ModeStarting(m->window.Width(), m->window.Height(), mode);
    if (window != nullptr) {
        note += " of image mode " + std::to_string(window->mode);
    }
    // The line rate is mentioned only when the window's mode does not already account for it,
    // either because no mode owns the window or because its rate differs.
    if (window == nullptr || window->lineRate != m->lineRate) {
        const ImageMode *rate = First(kImageModes, [m](const ImageMode &o) {
            return o.mode != m->mode && StartsItsOwnSize(o) && o.lineRate == m->lineRate;
        });
        // When no other mode that starts its own size has this line rate, the note ends after the
        // window part.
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
    const WdrName *name = WdrOf(mode);
    // An unknown mode reads as "linear" here, but as "?" in WdrOptionName, a name ParseWdr
    // refuses.
    return name == nullptr ? "linear" : name->shown;
}

const char *WdrOptionName(std::uint32_t mode) {
    const WdrName *name = WdrOf(mode);
    return name == nullptr ? "?" : name->option;
}

// The match is exact, case included, and `mode` keeps its value when nothing matches.
bool ParseWdr(const std::string &text, std::uint32_t &mode) {
    const WdrName *name = First(kWdrNames, [&text](const WdrName &n) { return text == n.option; });
    if (name != nullptr) {
        mode = name->mode;
    }
    return name != nullptr;
}

std::string PictureText(const Request &r) {
    return Format("%ux%u at %g fps", r.width, r.height, static_cast<double>(r.fps));
}

std::string RequestText(const Request &r, float minFps) {
    // The lower rate appears only when it is above 0 and below the requested one: 30 fps with
    // minFps 15 gives "1920x1080 at 30 fps (down to 15), linear", and minFps 30 adds nothing.
    return PictureText(r) +
           (minFps > 0.0f && minFps < r.fps ? Format(" (down to %g)", static_cast<double>(minFps))
                                            : "") +
           ", " + WdrModeName(r.wdrMode);
}

}  // namespace ar0330::simcli

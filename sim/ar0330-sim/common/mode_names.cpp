// SPDX-License-Identifier: MIT
#include "mode_names.h"

#include "ar0330/types.h"

namespace ar0330::simcli {
namespace {

// Translates mode numbers to text, and WDR option text back to mode numbers, by linear search of
// small constant tables. The image mode functions share FindText, while ParseWdr and WdrOptionName
// read one table in opposite directions, so a name added there works both ways. A mode with no row
// yields "?" or a null note, not an error.
struct ImageModeText {
    unsigned mode;
    const char *name;  // as the driver's messages name it
    const char *note;  // what the name does not say, or null
};
constexpr ImageModeText kImageModeTexts[] = {
    {IMAGE_MODE_2M_1080P, "2M 1080p", nullptr},
    {IMAGE_MODE_3M_1536P, "3M 1536p", nullptr},
    {IMAGE_MODE_3M_1296P, "3M 1296p",
     "starts the 2048x1536 window of image mode 2; the AE uses the 1080p line rate of image "
     "mode 1"},
};

const ImageModeText *FindText(unsigned mode) {
    for (const ImageModeText &text : kImageModeTexts) {
        if (text.mode == mode) {
            return &text;
        }
    }
    return nullptr;
}

}  // namespace

const char *ImageModeName(unsigned mode) {
    const ImageModeText *text = FindText(mode);
    return text != nullptr ? text->name : "?";
}

// Null means either that the mode has no row or that its row carries no note; a caller cannot tell
// which.
const char *ImageModeNote(unsigned mode) {
    const ImageModeText *text = FindText(mode);
    return text != nullptr ? text->note : nullptr;
}

void PrintImageModeNote(std::FILE *out, unsigned mode) {
    if (const char *note = ImageModeNote(mode)) {
        std::fprintf(out, "  note         %s\n", note);
    }
}

// Every value but the two 2to1 modes reads as "linear", so an unknown mode does not show here as
// it does in WdrOptionName.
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

// The whole name must match, case included; otherwise `mode` keeps its old value.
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

}  // namespace ar0330::simcli

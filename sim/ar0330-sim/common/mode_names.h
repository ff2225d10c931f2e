// SPDX-License-Identifier: MIT
// Names of the driver's image and WDR modes as the simulator shows them, the
// WDR modes' names on the command line and in script headers, and a request
// in words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "request.h"
#include "sensor/image_modes.h"

namespace ar0330::simcli {

// Names of the image modes as the driver's records give them: "2M 1080p" for
// the mode whose largest request is 1920 x 1080; "?" for no mode.
std::string ImageModeName(unsigned mode);
// The image mode other than `other` that starts a window of this size as its
// own size, or null.
const ImageMode *ModeStarting(std::uint32_t width, std::uint32_t height, unsigned other);
// What an image mode does that its name does not say (it starts another
// mode's window, its AE uses another mode's line rate), or empty.
std::string ImageModeNote(unsigned mode);
// The note as a line of the simulator's summary, when there is one.
void PrintImageModeNote(std::FILE *out, unsigned mode);
const char *WdrModeName(std::uint32_t mode);
// "none", "2to1-half" or "2to1-full": the --wdr name of a mode, "?" for
// another; ParseWdr reads one back.
const char *WdrOptionName(std::uint32_t mode);
bool ParseWdr(const std::string &text, std::uint32_t &mode);

// The picture a request asks for: "1920x1080 at 30 fps".
std::string PictureText(const Request &request);
// The request in words: "1920x1080 at 30 fps, linear", with the frame rate's
// floor beside it where a loop may lower it to `minFps`.
std::string RequestText(const Request &request, float minFps = 0.0f);

}  // namespace ar0330::simcli

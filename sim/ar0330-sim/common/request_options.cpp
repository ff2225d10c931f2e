// SPDX-License-Identifier: MIT
#include "request_options.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "decimal.h"
#include "mode_names.h"
#include "option_values.h"
#include "sensor/image_modes.h"

namespace ar0330::simcli {
namespace {

// The largest requests the driver's image modes take: the size of each that
// no other mode's covers, "2048x1536 or 2304x1296".
std::string LargestSizes() {
    std::string sizes;
    for (const ImageMode &m : kImageModes) {
        // A mode is left out when another is at least as large on both sides. 2048x1536 and
        // 2304x1296 both stay, one being taller and the other wider, while 1920x1080 fits inside
        // either. Modes with equal maxima would rule each other out.
        if (std::none_of(std::begin(kImageModes), std::end(kImageModes), [&m](const ImageMode &o) {
                // The address test keeps a mode from covering itself, which >= would otherwise
                // allow.
                return &o != &m && o.maxWidth >= m.maxWidth && o.maxHeight >= m.maxHeight;
            })) {
            sizes += (sizes.empty() ? "" : " or ") + std::to_string(m.maxWidth) + "x" +
                     std::to_string(m.maxHeight);
        }
    }
    return sizes;
}

}  // namespace

std::string FrameRates() {
    // The digit limit is the one ParseFps enforces, 6 for an IEEE float.
    return sim::ShownNumber(kMinFps) + " to " + sim::ShownNumber(kMaxFps) + ", up to " +
           std::to_string(std::numeric_limits<float>::digits10) + " significant digits";
}

// The callbacks hold `o` by reference, so it must outlive the parsing of `tool`. The defaults
// shown are the values in `o` at this call.
void AddRequestOptions(CLI::App &tool, RequestOptions &o) {
    const Request &r = o.request;
    AddValue(tool, "--size", "WxH", "requested picture size", "size", "up to " + LargestSizes(),
             [&o](const std::string &v) {
                 // The assignment's value is returned too, so a size that does not parse leaves
                 // the flag false.
                 return o.sizeGiven = ParseSize(v, o.request.width, o.request.height);
             })
        ->default_str(std::to_string(r.width) + "x" + std::to_string(r.height));
    AddValue(tool, "--fps", "RATE", "requested frame rate", "frame rate", FrameRates(),
             [&o](const std::string &v) { return o.fpsGiven = ParseFps(v, o.request.fps); })
        ->default_str(sim::ShownNumber(r.fps));
    AddValue(tool, "--wdr", "MODE", "WDR mode", "WDR mode", "none, 2to1-half or 2to1-full",
             [&o](const std::string &v) { return o.wdrGiven = ParseWdr(v, o.request.wdrMode); })
        ->default_str(WdrOptionName(r.wdrMode));
}

}  // namespace ar0330::simcli

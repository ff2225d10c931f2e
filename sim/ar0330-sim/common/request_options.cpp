// SPDX-License-Identifier: MIT
#include "request_options.h"

#include "decimal.h"
#include "driver_limits.h"
#include "mode_names.h"
#include "option_values.h"

namespace ar0330::simcli {

std::string FrameRates() {
    return AR0330_SIM_FPS_RANGE ", up to " + std::to_string(kFpsDigits) + " significant digits";
}

void AddRequestOptions(CLI::App &tool, RequestOptions &o) {
    const Request &r = o.request;
    AddValue(tool, "--size", "WxH", "requested picture size", "size",
             "up to " AR0330_SIM_LARGEST_SIZE " or " AR0330_SIM_WIDEST_SIZE,
             [&o](const std::string &v) {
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

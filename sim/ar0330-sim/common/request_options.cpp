// SPDX-License-Identifier: MIT
#include "request_options.h"

#include "driver_limits.h"
#include "mode_names.h"
#include "option_values.h"

namespace ar0330::simcli {

// Registers --size, --fps and --wdr on a command line, each with a lambda that parses the text
// straight into the request inside the caller's Options. The lambdas hold o by reference, so it
// has to outlive the parsing.
void AddRequestOptions(CommandLine &line, Options &o) {
    line.Value("--size", "size",
               " (the driver takes up to " AR0330_SIM_LARGEST_SIZE ", or " AR0330_SIM_WIDEST_SIZE
               ")",
               [&o](const std::string &v) {
                   // The assignment is also the value returned, so the flag tells a stated size
                   // from the default: --size 1920x1080 sets it though the request stays the same.
                   return o.sizeGiven = ParseSize(v, o.request.width, o.request.height);
               });
    line.Value("--fps", "frame rate", " (" AR0330_SIM_FPS_RANGE ")",
               [&o](const std::string &v) { return o.fpsGiven = ParseFps(v, o.request.fps); });
    line.Value("--wdr", "WDR mode", " (none, 2to1-half or 2to1-full)",
               [&o](const std::string &v) { return o.wdrGiven = ParseWdr(v, o.request.wdrMode); });
}

// The limit macros have to expand to string literals, as they are joined to their neighbours at
// compile time.
const char kRequestUsage[] =
    "  --size WxH           requested picture size, up to " AR0330_SIM_LARGEST_SIZE
    " or " AR0330_SIM_WIDEST_SIZE
    "\n"
    "                         (default 1920x1080)\n"
    "  --fps RATE           requested frame rate, " AR0330_SIM_FPS_RANGE
    " (default 30), in decimal,\n"
    "                         up to 6 significant digits\n"
    "  --wdr MODE           none, 2to1-half or 2to1-full (default none)\n"
    "  --help               show this help\n";

}  // namespace ar0330::simcli

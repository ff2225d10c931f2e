// SPDX-License-Identifier: MIT
// ar0330-sim defaults: every default the driver hands the host for the chosen
// size, frame rate and WDR mode, as text, as JSON (docs/defaults-json.md) and
// as a chart of the tone curves, without starting the sensor.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "curves_plot.h"
#include "defaults_json.h"
#include "defaults_text.h"
#include "driver_harness.h"
#include "exit_status.h"
#include "option_values.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

// Turns the command line into one Options object, has RunTool configure the driver for its
// request, and renders the outputs from the run's host side. The option callbacks write straight
// into that object, so parsing has to end before the plan copies the request and collects the
// outputs.
std::string Usage() {
    return std::string(R"(Usage: ar0330-sim defaults [OPTION]...
Configure the driver for the request and show every default it hands the host
(the ISP pipeline, the black level, the AE and AWB records), without starting
the sensor. Without a file named, the view is printed.

)") + kRequestUsage +
           R"(  --print              print the view, also where a file is named
  --json FILE          write the same defaults as JSON
  --plot-curves FILE.svg
                       draw the tone curves of the chosen mode

FILE may be "-" for standard output (the view then goes to standard error).
Exit status: 0 on success, 2 for bad options or a request the driver refuses,
1 when an output file cannot be written.
)";
}

int RunDefaults(const Options &o) {
    RunPlan plan;
    plan.request = o.request;
    plan.outputs = o.Outputs();
    return RunTool(plan, [&o](Run &run) {
        if (o.printDefaults) {
            PrintDefaults(run.out(), o, run.host());
            // Pushes the view out before the files are written, so it is already shown if a write
            // below fails.
            std::fflush(run.out());
        }
        std::string error;
        // An empty path skips its output, and the short circuit means its document is not even
        // built. JSON goes first: if that write fails, the curves are not attempted and error
        // holds the JSON failure alone.
        if ((!o.jsonPath.empty() && !run.Write(o.jsonPath, DefaultsJson(o, run.host()), error)) ||
            (!o.curvesPath.empty() && !run.Write(o.curvesPath,
                                                 CurvesSvg(run.host().isp, run.host().Wdr(),
                                                           "AR0330 tone curves, " + RequestText(o)),
                                                 error))) {
            return run.Failed(kExitFailed, error);
        }
        return kExitOk;
    });
}

}  // namespace

int DefaultsCommand(int argc, char **argv, int first) {
    Options o;
    CommandLine line("defaults", Usage());
    AddRequestOptions(line, o);
    line.Flag("--print", [&o] { o.printDefaults = true; });
    line.Value("--json", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.jsonPath); });
    line.Value("--plot-curves", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.curvesPath); });
    // A value here ends the command with that status before any run; an empty result means carry
    // on.
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    // Has to follow Parse, which fills the paths. With no arguments both are empty and the view is
    // printed; with only "--json d.json" this leaves the flag alone, so --print is needed to get
    // both.
    if (o.jsonPath.empty() && o.curvesPath.empty()) {
        o.printDefaults = true;
    }
    return RunDefaults(o);
}

}  // namespace ar0330::simcli

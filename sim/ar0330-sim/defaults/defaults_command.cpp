// SPDX-License-Identifier: MIT
// ar0330-sim defaults: every default the driver hands the host for the chosen
// size, frame rate and WDR mode, as text, as JSON (docs/defaults-json.md) and
// as a chart of the tone curves, without starting the sensor.
#include <cstdio>
#include <memory>
#include <string>

#include "curves_plot.h"
#include "defaults_json.h"
#include "defaults_text.h"
#include "driver_harness.h"
#include "exit_status.h"
#include "mode_names.h"
#include "request_options.h"

namespace ar0330::simcli {
namespace {

struct DefaultsOptions {
    RequestOptions request;
    bool print = false;      // the view, also where a file is named
    std::string jsonPath;    // the same defaults as JSON
    std::string curvesPath;  // the tone curves drawn
};

constexpr char kAbout[] =
    "Every default the driver hands the host, as text, JSON or a chart of the tone curves. "
    "The driver is configured for the request without starting the sensor: the ISP pipeline, "
    "the black level, the AE and AWB records. Without a file named, the view is printed.";

constexpr char kFooter[] =
    "FILE may be \"-\" for standard output (the view then goes to standard error).\n"
    "Exit status: 0 on success, 2 for bad options or a request the driver refuses, 1 when an "
    "output file cannot be written.";

int RunDefaults(const DefaultsOptions &o) {
    const Request &r = o.request.request;
    // In WDR the view sets the linear defaults beside what WDR changes.
    HostSide linear;
    if (r.wdrMode != WDR_MODE_NONE) {
        RunPlan look;
        look.request = r;
        look.request.wdrMode = WDR_MODE_NONE;
        look.silent = true;
        if (const int code = RunTool(look,
                                     [&linear](Run &run) {
                                         linear = run.host();
                                         return kExitOk;
                                     });
            code != kExitOk) {
            return code;
        }
    }
    RunPlan plan;
    plan.request = r;
    plan.outputs = Named({{"--json", o.jsonPath}, {"--plot-curves", o.curvesPath}});
    return RunTool(plan, [&](Run &run) {
        if (o.print) {
            PrintDefaults(run.out(), r, run.host(), r.wdrMode != WDR_MODE_NONE ? &linear : nullptr);
            std::fflush(run.out());
        }
        std::string error;
        if ((!o.jsonPath.empty() && !run.Write(o.jsonPath, DefaultsJson(r, run.host()), error)) ||
            (!o.curvesPath.empty() && !run.Write(o.curvesPath,
                                                 CurvesSvg(run.host().isp, run.host().Wdr(),
                                                           "AR0330 tone curves, " + RequestText(r)),
                                                 error))) {
            return run.Failed(kExitFailed, error);
        }
        return kExitOk;
    });
}

}  // namespace

void AddDefaultsTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<DefaultsOptions>();
    CLI::App *defaults = app.add_subcommand("defaults", kAbout)->footer(kFooter);
    AddRequestOptions(*defaults, o->request);
    AddFlag(*defaults, "--print", "print the view, also where a file is named", o->print);
    AddFile(*defaults, "--json", "write the same defaults as JSON", o->jsonPath);
    AddFile(*defaults, "--plot-curves", "draw the tone curves of the chosen mode as SVG",
            o->curvesPath);
    defaults->callback([o, &status] {
        o->print = o->print || (o->jsonPath.empty() && o->curvesPath.empty());
        status = RunDefaults(*o);
    });
}

}  // namespace ar0330::simcli

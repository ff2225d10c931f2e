// SPDX-License-Identifier: MIT
// ar0330-sim defaults: the command line of the tuning view.
#include <string>

#include "command_line.h"
#include "defaults_view.h"
#include "exit_status.h"
#include "option_values.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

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
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    std::string error;
    if (!DistinctOutputs(o, error)) {
        return UsageError(error);
    }
    if (o.jsonPath.empty() && o.curvesPath.empty()) {
        o.printDefaults = true;
    }
    return RunDefaults(o);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim: the ISP host and the camera application around the real
// libar0330.so, on the simulated bus and a simulated AR0330. The first
// argument names the tool; without one, the camera session runs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "exit_status.h"
#include "quoted_name.h"
#include "tools.h"

namespace {

using namespace ar0330::simcli;

struct Tool {
    const char *name;
    int (*run)(int argc, char **argv, int first);
};
constexpr Tool kTools[] = {
    {"run", RunCommand},           {"defaults", DefaultsCommand}, {"script", ScriptCommand},
    {"readback", ReadbackCommand}, {"compare", CompareCommand},   {"decode", DecodeCommand},
    {"wire", WireCommand},
};

constexpr char kUsage[] = R"(Usage: ar0330-sim [TOOL] [OPTION]...
The AR0330 driver end to end on a simulated ISP host, bus and sensor, as a few
tools; each takes its own options, listed by ar0330-sim TOOL --help.

  run        the camera session: start-up, then a synthetic scene under a simple
               auto-exposure loop, frame by frame; a frame table, CSV, a chart
               and the bus as a Value Change Dump (the tool without a name)
  defaults   every default the driver hands the host, as text, JSON or a chart
               of the tone curves
  script     the start-up and the first frame as i2ctransfer commands for a board
  readback   a script that reads those registers back from a board as a capture
  compare    a board's capture against what the driver meant
  decode     a capture or a state file explained
  wire       a logic-analyser capture of the bus checked against the driver

Environment of the simulated platform, read by ar0330-sim and by any program run
with the simulated bus library in LD_PRELOAD, such as the i2c-tools:
  AR0330_SIM_STATE=FILE    keep the sensor's registers in FILE, in the capture
                             format, so that they outlive the process and any
                             number of processes share one sensor; a missing file
                             is a powered-on sensor
  AR0330_SIM_CHIP_VERSION=0xHHHH
                           the chip version the sensor reports, in place of its
                             own, to try a chip check

Lines the driver prints are shown behind "[driver] ". Numbers are decimal. Exit
status: 0 on success, 2 for bad options, sizes, modes, script or capture files
and outputs that reach one file or an input (nothing is written then), 1 when
the run itself fails or an output file or standard output cannot be written.
)";

}  // namespace

int main(int argc, char **argv) {
    // Every run writes to standard output; one that is closed would hand its
    // descriptor to the first file the run opens.
    if (fcntl(STDOUT_FILENO, F_GETFL) < 0) {
        return ReportError(kExitFailed,
                           std::string("cannot write standard output: ") + std::strerror(errno));
    }
    int code = kExitOk;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
    } else {
        const Tool *named = nullptr;
        for (const Tool &tool : kTools) {
            named = argc > 1 && std::strcmp(argv[1], tool.name) == 0 ? &tool : named;
        }
        if (named != nullptr) {
            code = named->run(argc, argv, 2);
        } else if (argc > 1 && argv[1][0] != '-') {
            // The session takes options alone: a first word is a tool's name.
            code = UsageError("unknown tool " + ar0330::sim::QuotedName(argv[1]) + " (try --help)");
        } else {
            code = RunCommand(argc, argv, 1);
        }
    }
    // Standard output is an output like the others: a run whose text did
    // not reach it failed.
    code = FinishStream(stdout, code);
    if (std::fclose(stdout) != 0 && code == kExitOk) {
        code = ReportError(kExitFailed,
                           std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return code;
}

// SPDX-License-Identifier: MIT
// ar0330-sim script and readback: the command lines of the two scripts for a
// board.
#include <memory>
#include <string>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "readback.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

constexpr char kExitStatus[] =
    "\nExit status: 0 on success, 2 for bad options or a request the driver refuses, 1 when "
    "the run fails.";

// The one registration path behind both tools. It makes the subcommand, binds the options to a
// fresh Options and leaves `run` for the callback, which CLI11 calls only when the command line
// names this tool. `status` is kept by reference and written then, so it has to outlive the
// parsing.
void AddScript(CLI::App &app, int &status, const char *name, const std::string &about,
               const std::string &footer, int (*run)(const Options &)) {
    // The option readers hold references into this object and the callback runs after AddScript
    // has returned, so the callback's copy of the pointer keeps it alive.
    const auto o = std::make_shared<Options>();
    CLI::App *tool = app.add_subcommand(name, about)->footer(footer + kExitStatus);
    AddRequestOptions(*tool, *o);
    AddBringUpOptions(*tool, *o, true);
    tool->callback([o, &status, run] { status = run(*o); });
}

}  // namespace

void AddScriptTool(CLI::App &app, int &status) {
    // The text up to the first ". " is all the tool overview shows, so that sentence has to stand
    // alone.
    AddScript(app, status, "script",
              "The start-up and the host's first frame as i2ctransfer commands for a board. The "
              "shell script replays the start-up sequence, then the sync-table writes of the "
              "first frame for the frame rate and the first exposure; it first checks that " +
                  Hex(sim::chip::kChipVersion, 4) + " reads the AR0330's version, " +
                  Hex(sim::chip::kChipVersionValue, 4) + ".",
              BusMapping(), RunI2cTransfer);
}

void AddReadbackTool(CLI::App &app, int &status) {
    // "Those registers" leans on the script tool's entry in the overview.
    AddScript(app, status, "readback",
              "A script that reads those registers back from a board as a capture. It reads "
              "back with i2ctransfer every register the start-up and the first frame leave set "
              "and prints a capture, the value the driver meant in a comment.",
              BusMapping() + "\n" + CaptureFormat(), RunExpect);
}

}  // namespace ar0330::simcli

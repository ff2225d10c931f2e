// SPDX-License-Identifier: MIT
// ar0330-sim script and readback: the command lines of the two scripts for a
// board.
#include <string>

#include "bringup_options.h"
#include "chip_facts.h"
#include "command_line.h"
#include "readback.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

// Parses the command lines of script and readback and hands the options to RunI2cTransfer or
// RunExpect. Both entry points go through Command and register the same options; they differ in
// the name, the opening help text, whether the capture format is explained, and the function run
// at the end.
const char kScriptAbout[] = R"(Usage: ar0330-sim script [OPTION]...
Print the start-up sequence, then the host's first frame (the sync-table writes
for the frame rate and the first exposure), as a shell script of i2ctransfer
commands for a real board; the script first checks that @VERSION_REG@ reads the
AR0330's version, @VERSION@.

)";

const char kReadbackAbout[] = R"(Usage: ar0330-sim readback [OPTION]...
Print a shell script that reads back with i2ctransfer every register the
start-up and the first frame leave set and prints a capture (the value the
driver meant in a comment).

)";

const char kExitUsage[] = R"(
Exit status: 0 on success, 2 for bad options or a request the driver refuses,
1 when the run fails.
)";

// The sections are joined first and pass through WithChipFacts as one text, so marks such as
// @VERSION@ reach it from whichever section holds them.
std::string Usage(const char *about, bool capture) {
    return WithChipFacts(std::string(about) + kRequestUsage + kBringUpUsage + kBusUsage + "\n" +
                         kBusMappingUsage +
                         (capture ? std::string("\n") + kCaptureFormatUsage : "") + kExitUsage);
}

int Command(int argc, char **argv, int first, const char *name, const char *about, bool capture,
            int (*run)(const Options &)) {
    Options o;
    CommandLine line(name, Usage(about, capture));
    AddRequestOptions(line, o);
    AddBringUpOptions(line, o, true);
    // A value from Parse is the exit status and returns before `run`, so the driver is not started
    // for it.
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    return run(o);
}

}  // namespace

int ScriptCommand(int argc, char **argv, int first) {
    return Command(argc, argv, first, "script", kScriptAbout, false, RunI2cTransfer);
}

int ReadbackCommand(int argc, char **argv, int first) {
    return Command(argc, argv, first, "readback", kReadbackAbout, true, RunExpect);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim compare: the command line of the check of a board's capture.
#include <string>

#include "bringup_options.h"
#include "chip_facts.h"
#include "command_line.h"
#include "exit_status.h"
#include "option_values.h"
#include "readback.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

// Turns the compare command line into Options and hands them to RunCompare. The usage text joins
// the shared option and format texts with compare's own, and WithChipFacts fills the placeholders
// over the whole string.
std::string Usage() {
    return WithChipFacts(std::string(R"(Usage: ar0330-sim compare [OPTION]... FILE
Compare a capture with the registers the start-up and the first frame leave set,
for the request in the capture's header where the options name none; FILE -
for standard input.

)") + kRequestUsage + kBringUpUsage +
                         R"(  --ignore ADDR[,ADDR...]
                       leave out these registers (a board changes them by
                         itself), each once; the report lists them

)" + kCaptureFormatUsage +
                         R"(
Exit status: 0 when every register matches (registers the capture holds beyond
them are listed), 1 when any differs or is missing, 2 for bad options, a bad
capture file (one with no register line too) or one taken for another request.
)");
}

}  // namespace

int CompareCommand(int argc, char **argv, int first) {
    // Declared before the CommandLine, whose handlers refer to it, so it is destroyed after them.
    Options o;
    CommandLine line("compare", Usage());
    AddRequestOptions(line, o);
    AddBringUpOptions(line, o, false);
    line.Value("--ignore", "register list", " (ADDR[,ADDR...], each once)",
               [&o](const std::string &v) { return ParseAddressList(v, o.ignore); });
    line.File("file name", o.comparePath);
    // A value here ends the command with that exit status; an empty optional means carry on.
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    // Parsing alone does not insist on the file name. "-" is not empty, so standard input passes.
    if (o.comparePath.empty()) {
        return UsageError("compare needs a capture FILE (try --help)");
    }
    return RunCompare(o);
}

}  // namespace ar0330::simcli

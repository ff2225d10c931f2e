// SPDX-License-Identifier: MIT
// ar0330-sim decode: the command line of the explanation of a capture.
#include <string>

#include "bringup_options.h"
#include "chip_facts.h"
#include "command_line.h"
#include "decode.h"
#include "exit_status.h"
#include "request_options.h"
#include "tools.h"

namespace ar0330::simcli {
namespace {

// Builds the help text and turns the decode command line into an Options for RunDecode, whose
// result becomes the exit status. The request options and the file name are registered before the
// line is parsed, since parsing is what fills them in.
std::string Usage() {
    return WithChipFacts(std::string(R"(Usage: ar0330-sim decode [OPTION]... FILE
Explain a capture or a state file: window, frame and line length, integration
time, gains, reset and streaming, and every other register as it is, for the
request in the capture's header where the options name none; FILE - for
standard input.

)") + kRequestUsage + "\n" +
                         kCaptureFormatUsage +
                         R"(
Exit status: 0 on success, 2 for bad options or a bad capture file (one with
no register line too).
)");
}

}  // namespace

int DecodeCommand(int argc, char **argv, int first) {
    Options o;
    CommandLine line("decode", Usage());
    AddRequestOptions(line, o);
    line.File("file name", o.decodePath);
    // A value from Parse ends the command with that status before anything is decoded.
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    // A file name left out leaves the path empty; "-" is not empty and goes through.
    if (o.decodePath.empty()) {
        return UsageError("decode needs a capture FILE (try --help)");
    }
    return RunDecode(o);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim compare: the command line of the check of a board's capture.
#include <memory>
#include <string>

#include "bringup_options.h"
#include "compare.h"
#include "option_values.h"

namespace ar0330::simcli {

void AddCompareTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<CompareOptions>();
    CLI::App *compare = app.add_subcommand(
        "compare",
        "A board's capture against what the driver meant. It compares the capture with the "
        "registers the start-up and the first frame leave set, for the request in the "
        "capture's header where the options name none.");
    compare->footer(CaptureFormat() +
                    "\nExit status: 0 when every register matches (registers the capture holds "
                    "beyond them are listed), 1 when any differs or is missing, 2 for bad "
                    "options, a bad capture file (one with no register line too) or one taken "
                    "for another request.");
    AddFile(*compare, "FILE", "the capture, \"-\" for standard input", o->path)->required();
    AddRequestOptions(*compare, o->request);
    AddStartUpOptions(*compare, o->request.request, o->realtime);
    AddValue(*compare, "--ignore", "ADDR[,ADDR...]",
             "leave out these registers (a board changes them by itself) and list them in the "
             "report; in hex, as a list or one by one",
             "register list", "each once",
             [o](const std::string &v) { return ParseAddressList(v, o->ignore); })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    compare->callback([o, &status] { status = RunCompare(*o); });
}

}  // namespace ar0330::simcli

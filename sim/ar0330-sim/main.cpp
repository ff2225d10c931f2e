// SPDX-License-Identifier: MIT
// ar0330-sim: the ISP host and the camera application around the real
// libar0330.so, on the simulated bus and a simulated AR0330, as a few tools:
// one CLI11 subcommand each.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_status.h"
#include "quoted_name.h"

// The tools, one folder each, as the build lists them (tools.inc): each adds
// its subcommand, with its options and a callback that runs the tool and
// leaves its exit status in `status`.
namespace ar0330::simcli {
#define AR0330_SIM_TOOL(Name) void Add##Name##Tool(CLI::App &app, int &status);
#include "tools.inc"
#undef AR0330_SIM_TOOL
}  // namespace ar0330::simcli

namespace {

using namespace ar0330::simcli;

// In the order the help lists them.
constexpr void (*kTools[])(CLI::App &, int &) = {
#define AR0330_SIM_TOOL(Name) Add##Name##Tool,
#include "tools.inc"
#undef AR0330_SIM_TOOL
};

constexpr char kAbout[] =
    "The AR0330 driver end to end on a simulated ISP host, bus and sensor, as a few tools, "
    "each with its own options and help (ar0330-sim help TOOL). Without a tool named, run "
    "runs: ar0330-sim --fps 25 is ar0330-sim run --fps 25.";

constexpr char kFooter[] =
    "The simulated platform reads two variables, in ar0330-sim and in any program run with "
    "the simulated bus library in LD_PRELOAD, such as the i2c-tools: AR0330_SIM_STATE=FILE "
    "keeps the sensor's registers in FILE, in the capture format, so that they outlive the "
    "process and any number of processes share one sensor (a missing file is a powered-on "
    "sensor); AR0330_SIM_CHIP_VERSION=0xHHHH is the chip version the sensor reports, in "
    "place of its own, to try a chip check.\n"
    "Lines the driver prints are shown behind \"[driver] \". Numbers are decimal. Exit "
    "status: 0 on success, 2 for bad options, sizes, modes, script or capture files and "
    "outputs that reach one file or an input (nothing is written then), 1 when the run "
    "itself fails or an output file or standard output cannot be written.";

// help [TOOL]: the overview, or one tool's help.
void AddHelpTool(CLI::App &app) {
    auto tool = std::make_shared<std::string>();
    std::vector<std::string> names;
    for (const CLI::App *each : app.get_subcommands([](const CLI::App *) { return true; })) {
        names.push_back(each->get_name());
    }
    CLI::App *help = app.add_subcommand("help", "This overview, or a tool's help.");
    help->add_option("TOOL", *tool, "the tool")->check(CLI::IsMember(names));
    help->callback([&app, tool] {
        const CLI::App *shown = tool->empty() ? &app : app.get_subcommand(*tool);
        const std::string name = app.get_name() + (tool->empty() ? "" : " " + *tool);
        std::fputs(app.get_formatter()->make_help(shown, name, CLI::AppFormatMode::Normal).c_str(),
                   stdout);
    });
}

int Run(int argc, char **argv) {
    CLI::App app(kAbout, "ar0330-sim");
    // What the tools take from here, set before they are added: the help's
    // layout and flag, at most one tool, one value an option (a repeat is
    // refused), no value a flag.
    app.formatter(std::make_shared<HelpFormatter>())->require_subcommand(0, 1);
    app.set_help_flag("-h,--help", "show this help");
    app.option_defaults()
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
        ->disable_flag_override();
    int code = kExitOk;
    for (const auto add : kTools) {
        add(app, code);
    }
    AddHelpTool(app);
    app.set_version_flag("--version", "ar0330-sim " AR0330_SIM_VERSION, "show the version");
    app.footer(kFooter);

    // The first word names the tool; options alone, or nothing, are the
    // session's: "run" goes in front of them, unless it is the program's own
    // (help, version).
    const std::string first = argc > 1 ? argv[1] : "-";
    if ((first.empty() || first[0] != '-') &&
        app.get_subcommands([&first](const CLI::App *t) { return t->check_name(first); }).empty()) {
        return UsageError("unknown tool " + ar0330::sim::QuotedName(first) + " (try --help)");
    }
    std::vector<char *> words(argv, argv + argc);
    char run[] = "run";
    if (first[0] == '-' && app.get_option_no_throw(first) == nullptr) {
        words.insert(words.begin() + 1, run);
    }
    try {
        app.parse(static_cast<int>(words.size()), words.data());
    } catch (const CLI::ParseError &e) {
        // Help and version exit 0; every refusal is one line, exit status 2.
        code = e.get_exit_code() == 0 ? app.exit(e) : UsageError(e.what());
    }
    return code;
}

}  // namespace

int main(int argc, char **argv) {
    // Every run writes to standard output; one that is closed would hand its
    // descriptor to the first file the run opens.
    if (fcntl(STDOUT_FILENO, F_GETFL) < 0) {
        return ReportError(kExitFailed,
                           std::string("cannot write standard output: ") + std::strerror(errno));
    }
    // Standard output is an output like the others: a run whose text did
    // not reach it failed.
    int code = FinishStream(stdout, Run(argc, argv));
    if (std::fclose(stdout) != 0 && code == kExitOk) {
        code = ReportError(kExitFailed,
                           std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return code;
}

// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "exit_status.h"
#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

// A refusal in the simulator's own words, thrown from an option's callback
// while CLI11 parses.
struct Refusal : CLI::ParseError {
    explicit Refusal(const std::string &message)
        : CLI::ParseError("Refusal", message, CLI::ExitCodes::ValidationError) {}
};

// The option CLI11 names at the start of its message ("--fps: ...").
std::string NameIn(const std::string &message) {
    return message.substr(0, message.find_first_of(": "));
}

// CLI11's own errors, in the words the simulator has always used. Of the
// arguments left over, the first option is the one named: the value behind it
// is left over with it.
std::string Reword(const CLI::ParseError &e, const std::vector<std::string> &extras) {
    std::string message = e.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&e) != nullptr && !extras.empty()) {
        const auto option = std::find_if(extras.begin(), extras.end(), [](const std::string &a) {
            return a.size() > 1 && a[0] == '-';
        });
        return "unknown option '" + (option != extras.end() ? *option : extras.front()) +
               "' (try --help)";
    }
    if (message.find("disallowed flag override") != std::string::npos) {
        const std::string name = NameIn(message);
        return "option " + (name[0] == '-' ? name : "--" + name) + " takes no value";
    }
    if (message.find("required") != std::string::npos &&
        message.find("missing") != std::string::npos) {
        return "option " + NameIn(message) + " needs a value";
    }
    return message;
}

}  // namespace

CommandLine::CommandLine(const char *name, std::string usage)
    : app_(std::make_unique<CLI::App>("", name)), usage_(std::move(usage)) {
    app_->set_help_flag();
    app_->allow_windows_style_options(false);
    // --help is a flag like the others, so that it is met in order too.
    Flag("-h,--help", [] { throw CLI::CallForHelp(); });
}

CommandLine::~CommandLine() = default;

void CommandLine::Value(const char *name, const char *what, const char *range,
                        std::function<bool(const std::string &)> set) {
    const std::string option = name;
    valued_.push_back(option);
    app_->add_option_function<std::string>(
            name,
            [this, option, what, range, set = std::move(set)](const std::string &value) {
                if (Given(option.c_str())) {
                    throw Refusal("option " + option + " is given twice");
                }
                given_.push_back(option);
                if (!set(value)) {
                    throw Refusal("invalid " + std::string(what) + " '" + value + "' for " +
                                  option + range);
                }
            })
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CommandLine::Flag(const char *name, std::function<void()> set) {
    // "-h,--help": the long name is the one given.
    const std::string names = name;
    const std::string option = names.substr(names.rfind(',') + 1);
    app_->add_flag_function(name,
                            [this, option, set = std::move(set)](std::int64_t) {
                                if (Given(option.c_str())) {
                                    throw Refusal("option " + option + " is given twice");
                                }
                                given_.push_back(option);
                                set();
                            })
        ->trigger_on_parse()
        ->disable_flag_override()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CommandLine::File(const char *what, std::string &path) {
    const std::string tool = app_->get_name();
    app_->add_option_function<std::string>(
            "file",
            [tool, what, &path](const std::string &value) {
                if (value.empty()) {
                    throw Refusal("invalid " + std::string(what) + " '' for " + tool);
                }
                path = value;
            })
        ->trigger_on_parse();
}

std::optional<int> CommandLine::Parse(int argc, char **argv, int first) {
    // A value that looks like an option is taken as one only when the user
    // says so: "--csv -x" is an option left without its value, "--csv=-x" or
    // "--csv ./-x" a file of that name.
    for (int i = first; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        const std::string next = argv[i + 1];
        if (arg == "--") {
            break;
        }
        if (std::find(valued_.begin(), valued_.end(), arg) != valued_.end() && next.size() > 1 &&
            next[0] == '-') {
            return UsageError("option " + arg + " needs a value: " + sim::QuotedName(next) +
                              " looks like an option (write " + arg + "=VALUE to mean it)");
        }
    }
    std::vector<std::string> args;
    for (int i = argc - 1; i >= first; --i) {
        args.emplace_back(argv[i]);
    }
    try {
        app_->parse(args);
    } catch (const CLI::CallForHelp &) {
        std::fputs(usage_.c_str(), stdout);
        return kExitOk;
    } catch (const Refusal &e) {
        return UsageError(e.what());
    } catch (const CLI::ParseError &e) {
        return UsageError(Reword(e, app_->remaining()));
    }
    return std::nullopt;
}

bool CommandLine::Given(const char *name) const {
    return std::find(given_.begin(), given_.end(), name) != given_.end();
}

}  // namespace ar0330::simcli

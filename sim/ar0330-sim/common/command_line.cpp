// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "decimal.h"

namespace ar0330::simcli {
namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kColumn = 23;  // where the words of an option begin

// `text` behind `head` from column `at` on, wrapped at kWidth, its later lines
// indented by `indent`; a '\n' in it starts a line. A head that reaches the
// column stands on a line of its own.
std::string Wrapped(std::string head, std::size_t at, std::size_t indent, const std::string &text) {
    // Builds the text word by word in `line` and moves full lines to `out`. Entry uses it for
    // options, make_help for descriptions and the footer, with column and indent 0.
    std::string out;
    if (!head.empty() && head.size() >= at) {
        out = head + "\n";
        // Emptying the head also keeps `at - head.size()` below from wrapping round, as both are
        // unsigned. With column 23, "  --fps RATE" is 12 characters and gets 11 spaces.
        head.clear();
    }
    std::string line = head + std::string(at - head.size(), ' ');
    bool fresh = true;  // no word on the line yet
    for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
        // The clamp turns npos into the text's length, which ends the loop; npos + 1 would be 0
        // and start it over. Two separators in a row give an empty word, so spaces that indent a
        // line in the text are kept.
        end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word: 74 characters and a word of 5 make exactly 80 and
        // stay, a word of 6 moves down. The first word of a line is placed whatever its length, so
        // a long one runs over the width and is never split.
        if (!fresh && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            fresh = true;
        }
        line += (fresh ? "" : " ") + word;
        fresh = end < text.size() && text[end] == '\n';
        if (fresh) {
            out += line + "\n";
            line.assign(indent, ' ');
        }
    }
    // Takes off the padding of a line that got no words. For a line of spaces alone npos + 1 is 0,
    // so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    return out + line + "\n";
}

// " (with --vcd)", " (not with --csv, --plot)".
std::string Together(const char *how, const std::set<CLI::Option *> &options) {
    // CLI11 hands over a set of pointers, whose order can change from run to run; sorting by name
    // keeps the help the same.
    std::set<std::string> names;  // in order
    for (const CLI::Option *option : options) {
        names.insert(option->get_name());
    }
    return names.empty() ? ""
                         : std::string(" (") + how + " " + CLI::detail::join(names, ", ") + ")";
}

std::string Entry(const CLI::Option *option) {
    std::string head = "  " + option->get_name(false, true);  // "-h,--help"
    if (const std::size_t comma = head.find(','); comma != std::string::npos) {
        head.insert(comma + 1, " ");
    }
    // A type size of 0 marks a flag, which takes no value to show. A positional is already shown
    // by its name.
    if (option->get_type_size() != 0 && !option->get_positional()) {
        head += " " + option->get_type_name();
    }
    std::string words = option->get_description();
    if (!option->get_default_str().empty()) {
        words += " (default " + option->get_default_str() + ")";
    }
    words += Together("with", option->get_needs()) + Together("not with", option->get_excludes());
    return Wrapped(head, kColumn, kColumn + 2, words);
}

}  // namespace

std::string HelpFormatter::make_help(const CLI::App *app, std::string name,
                                     CLI::AppFormatMode /*mode*/) const {
    // CLI11 hides an option by giving it an empty group, so those are left out.
    const auto options =
        app->get_options([](const CLI::Option *o) { return !o->get_group().empty(); });
    // With a filter CLI11 returns the registered subcommands that pass it; called without one it
    // would give those found on the command line.
    const auto tools = app->get_subcommands([](const CLI::App *) { return true; });
    std::string usage = "Usage: " + name + (tools.empty() ? "" : " [TOOL]") + " [OPTION]...";
    std::string entries;
    for (const CLI::Option *option : options) {
        entries += Entry(option);
        if (option->get_positional()) {
            const std::string file = option->get_name();
            usage += " " + (option->get_required() ? file : "[" + file + "]");
        }
    }
    std::string help = usage + "\n" + Wrapped("", 0, 0, app->get_description()) + "\n" + entries;
    // A tool in the overview: the first sentence of its own help.
    for (const CLI::App *tool : tools) {
        const std::string about = tool->get_description();
        const std::size_t end = about.find(". ");
        // Keeps the period and drops the space after it. A description without ". " is shown
        // whole, and an abbreviation followed by a space would cut the sentence short.
        help += Wrapped("  " + tool->get_name(), kColumn, kColumn + 2,
                        about.substr(0, end == std::string::npos ? end : end + 1));
    }
    return app->get_footer().empty() ? help : help + "\n" + Wrapped("", 0, 0, app->get_footer());
}

// No variable is bound to the option: the validator does the storing through `read`, so the value
// is in place before the tool's callback runs. An empty string tells CLI11 that the value is
// accepted, and any other text is the error.
CLI::Option *AddValue(CLI::App &tool, const std::string &name, const std::string &label,
                      const std::string &help, const std::string &what, const std::string &takes,
                      std::function<bool(const std::string &)> read) {
    std::string range = takes.empty() ? "" : " (" + takes + ")";
    return tool.add_option(name, takes.empty() ? help : help + ", " + takes)
        ->type_name(label)
        ->check([what, range = std::move(range), read = std::move(read)](const std::string &value) {
            return read(value) ? std::string() : "invalid " + what + " '" + value + "'" + range;
        });
}

CLI::Option *AddWhole(CLI::App &tool, const std::string &name, const std::string &label,
                      const std::string &help, int &value, int low, int high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    // CLI11 reads numbers in C's ways ("0x10", "010"): the kit's reader goes first.
    const CLI::Validator decimal(
        [](std::string &text) {
            long number = 0;
            // The reader's bounds are those of int, not low and high, so a number that is merely
            // out of range passes here and is refused by CLI::Range: 300 for a bus of 0 to 255,
            // for example.
            if (!sim::ReadWhole(text, long{INT_MIN}, long{INT_MAX}, number)) {
                return "invalid number '" + text + "' (a whole number, in decimal)";
            }
            // Written back as plain decimal, so that CLI11's own conversion, which follows, cannot
            // take a leading zero for octal.
            text = std::to_string(number);
            return std::string();
        },
        "");
    // The transform must run before the range check, which reads the text it rewrote. The empty
    // descriptions keep CLI11 from adding the validators' words to the value's label in the help.
    // The default is captured from `value` at this moment, so the caller sets it first.
    return tool.add_option(name, value, help + ", " + range)
        ->type_name(label)
        ->transform(decimal)
        ->check(CLI::Range(low, high).description(""))
        ->capture_default_str();
}

CLI::Option *AddFile(CLI::App &tool, const std::string &name, const std::string &help,
                     std::string &path) {
    // Only the name is checked; the file is not opened or looked for here, so a missing one shows
    // up when the tool runs.
    return tool.add_option(name, path, help)
        ->type_name("FILE")
        ->check(
            [](const std::string &value) { return value.empty() ? "invalid file name ''" : ""; });
}

CLI::Option *AddFlag(CLI::App &tool, const std::string &name, const std::string &help, bool &flag) {
    return tool.add_flag(name, flag, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

}  // namespace ar0330::simcli

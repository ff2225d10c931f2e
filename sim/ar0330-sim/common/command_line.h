// SPDX-License-Identifier: MIT
// One tool's command line, parsed by CLI11: options that take a value, flags
// and the one file a tool reads. Each option is set as it is met, in the
// order given, so the first bad one is the one reported, in the simulator's
// own words and with exit status 2.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ar0330::simcli {

class CommandLine {
  public:
    // `usage` is what --help prints.
    CommandLine(const char *name, std::string usage);
    ~CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // An option with a value: `set` returns false for a bad one, refused as
    // "invalid WHAT 'VALUE' for NAME" with `range` behind it. A value that
    // begins with '-' (other than "-" itself) is taken only as NAME=VALUE.
    void Value(const char *name, const char *what, const char *range,
               std::function<bool(const std::string &)> set);
    void Flag(const char *name, std::function<void()> set);
    // The file the tool reads, named without an option.
    void File(const char *what, std::string &path);

    // Parses argv[first...]. Returns nullopt when the tool should run; the
    // exit status otherwise (0 after --help, 2 after the error line).
    std::optional<int> Parse(int argc, char **argv, int first);
    // The option was on the command line.
    bool Given(const char *name) const;

  private:
    std::unique_ptr<CLI::App> app_;
    std::string usage_;
    std::vector<std::string> given_;
    std::vector<std::string> valued_;  // the options that take a value
};

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim's command line is CLI11's: each tool a subcommand, its options
// read by the kit's own readers as CLI11 validators, its help made from the
// options' own words.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace ar0330::simcli {

// The help as ar0330-sim lays it out at 80 columns: the usage, what the tool
// does, each option with its value, its words, what it takes, its default and
// the options it needs or excludes; the tools; the footer.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App *app, std::string name,
                          CLI::AppFormatMode mode) const override;
};

// An option whose value one of the kit's readers takes: `read` stores it
// where it belongs and says whether it took it. A value it does not take is
// refused as "NAME: invalid WHAT 'VALUE' (TAKES)"; the help shows TAKES after
// `help`, and LABEL for the value.
CLI::Option *AddValue(CLI::App &tool, const std::string &name, const std::string &label,
                      const std::string &help, const std::string &what, const std::string &takes,
                      std::function<bool(const std::string &)> read);
// A whole number, read as the kit reads every number, low to high (CLI::Range).
CLI::Option *AddWhole(CLI::App &tool, const std::string &name, const std::string &label,
                      const std::string &help, int &value, int low, int high);
// A file name, any text but the empty one ("-" is standard output or input).
CLI::Option *AddFile(CLI::App &tool, const std::string &name, const std::string &help,
                     std::string &path);
// A flag, refused with a value or given twice.
CLI::Option *AddFlag(CLI::App &tool, const std::string &name, const std::string &help, bool &flag);

}  // namespace ar0330::simcli

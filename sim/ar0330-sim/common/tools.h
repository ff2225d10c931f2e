// SPDX-License-Identifier: MIT
// The tools of ar0330-sim. Each adds its subcommand to the command line, with
// its options, and a callback that runs the tool and leaves its exit status
// in `status`.
#pragma once

#include <CLI/CLI.hpp>

namespace ar0330::simcli {

void AddRunTool(CLI::App &app, int &status);       // session/run_command.cpp
void AddDefaultsTool(CLI::App &app, int &status);  // tuning/defaults_command.cpp
void AddScriptTool(CLI::App &app, int &status);    // bringup/script_command.cpp
void AddReadbackTool(CLI::App &app, int &status);  // bringup/script_command.cpp
void AddCompareTool(CLI::App &app, int &status);   // bringup/compare_command.cpp
void AddDecodeTool(CLI::App &app, int &status);    // bringup/decode_command.cpp
void AddWireTool(CLI::App &app, int &status);      // wire/wire_command.cpp

}  // namespace ar0330::simcli

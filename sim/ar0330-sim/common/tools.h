// SPDX-License-Identifier: MIT
// The tools of ar0330-sim, each with its own command line: argv[first...]
// are its options. Each returns the exit status.
#pragma once

namespace ar0330::simcli {

int RunCommand(int argc, char **argv, int first);       // session/run_command.cpp
int DefaultsCommand(int argc, char **argv, int first);  // tuning/defaults_command.cpp
int ScriptCommand(int argc, char **argv, int first);    // bringup/script_command.cpp
int ReadbackCommand(int argc, char **argv, int first);  // bringup/readback_command.cpp
int CompareCommand(int argc, char **argv, int first);   // bringup/compare_command.cpp
int DecodeCommand(int argc, char **argv, int first);    // bringup/decode_command.cpp
int WireCommand(int argc, char **argv, int first);      // wire/wire_command.cpp

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Keeps the driver's messages apart from the simulator's own output: standard
// output is pointed at a scratch file while the driver runs, and each line it
// printed is passed on behind "[driver] ".
#pragma once

#include <cstdio>
#include <string>

namespace ar0330::simcli {

class DriverOutput {
  public:
    DriverOutput() = default;
    DriverOutput(const DriverOutput &) = delete;
    DriverOutput &operator=(const DriverOutput &) = delete;
    ~DriverOutput();

    bool Open(std::string &error);
    // Where the simulator writes: the original standard output.
    std::FILE *out() const { return out_; }
    void SetPrefix(const char *prefix) { prefix_ = prefix; }
    // Passes on what the driver printed since the last call, each line behind
    // the prefix.
    void Drain();

  private:
    std::FILE *out_ = stdout;
    std::FILE *scratch_ = nullptr;
    int savedStdout_ = -1;
    const char *prefix_ = "[driver] ";
};

}  // namespace ar0330::simcli

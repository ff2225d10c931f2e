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

    // Where an output file takes standard output, the simulator's own text
    // and the driver's lines go to standard error instead. `hold`: all of it
    // waits in a scratch file until Pass, and goes nowhere without it.
    bool Open(std::string &error, bool toStandardError = false, bool hold = false);
    // Passes the text held since Open on, and writes in place from then on.
    void Pass();
    // Where the simulator writes: the original standard output (or error).
    std::FILE *out() const { return out_; }
    // The errno of the first flush of out() that failed, or 0.
    int WriteError() const { return writeError_; }
    void SetPrefix(const char *prefix) { prefix_ = prefix; }
    // Passes on what the driver printed since the last call, each line behind
    // the prefix. Until Release, the lines are held back, and Discard drops
    // them: a request refused while the driver is configured leaves standard
    // output empty. ReleaseHeld passes on the lines held so far and leaves
    // what the driver printed since for the next Drain.
    void Drain();
    void Release() {
        ReleaseHeld();
        Drain();
    }
    void ReleaseHeld();
    void Discard();
    // Text of the simulator's own that goes out with the driver's lines, held
    // back as they are.
    void Put(const std::string &text);
    // Passes on the last lines (held ones too, unless discarded) and gives
    // standard output back, so that the outputs written after the driver
    // stopped reach the real one.
    void Restore();

  private:
    void Flush();

    std::FILE *out_ = stdout;
    std::FILE *real_ = nullptr;  // out_'s stream while out_ holds the text
    std::FILE *scratch_ = nullptr;
    int savedStdout_ = -1;
    enum class Lines { kHeld, kReleased, kDiscarded } lines_ = Lines::kHeld;
    std::string held_;
    int writeError_ = 0;
    const char *prefix_ = "[driver] ";
};

}  // namespace ar0330::simcli

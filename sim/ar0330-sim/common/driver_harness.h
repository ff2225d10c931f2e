// SPDX-License-Identifier: MIT
// One run of the real driver on the simulated platform, for every tool: the
// harness owns the driver's output, the configuration a host makes before the
// sensor starts (register, reset the driver, select the WDR and image modes,
// fetch every default, set the frame rate) and the stop. A tool plugs its
// body in between: it calls the driver through Drive, which passes on what
// the driver printed, and writes its text to out() and its files through
// Write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ar0330/types.h"
#include "driver_output.h"
#include "exit_status.h"
#include "options.h"
#include "output_file.h"
#include "sim_host.h"

namespace ar0330::simcli {

// The records the host fetched. The tables it calls the driver through are
// the ones sim::host() holds.
struct HostSide {
    IspCmosDefault isp{};
    IspBlackLevel blackLevel{};
    AeSensorDefault aeDefault{};
    AwbSensorDefault awbDefault{};
    std::uint32_t wdrMode = 0;  // as the host selected it
    // Lines a second at the configured rate, as the AE record gives them.
    double LineRate() const { return 2.0 * aeDefault.u32HalfSecondLines; }
    bool Wdr() const { return sim::IsWdrMode(wdrMode); }
};

// The files of the run are the options' (Options::Outputs, Options::Inputs,
// and the simulated bus's state file): checked as one set before anything
// runs, prepared by Write and committed by Finish. Where one output is "-",
// the tool's text and the driver's lines go to standard error.
struct HarnessSettings {
    // Where the output is a script: the driver's lines behind this, and the
    // script's first line, held back with them.
    const char *prefix = nullptr;
    const char *preamble = nullptr;
    // The driver's lines go to standard error, the tool's text stays on
    // standard output once the driver has stopped.
    bool driverLinesToStandardError = false;
};

class DriverHarness {
  public:
    DriverHarness() = default;
    DriverHarness(const DriverHarness &) = delete;
    DriverHarness &operator=(const DriverHarness &) = delete;
    // Standard output is given back. A run that failed before Stop is left
    // as it stood, the sensor as the failure found it; outputs not committed
    // are dropped, their files as they were.
    ~DriverHarness() = default;

    // Checks the outputs, takes the driver's output and powers the simulated
    // platform on afresh to configure the driver for the request. What the
    // driver printed is held back until Release (dropped when it refuses the
    // request). Returns kExitOk, or the exit status after its one line on
    // standard error: kExitBadArguments for two outputs that reach one file,
    // an output over an input, and a size or frame rate no image mode takes;
    // kExitFailed for an output that cannot be written.
    int Configure(const Options &options, const HarnessSettings &settings = {});

    // Calls the driver through `call`, then passes on what it printed.
    template <typename Call>
    auto Drive(Call &&call) -> decltype(call()) {
        const DrainAfter drain{output_};
        return call();
    }

    // The driver's lines may be shown: the request was accepted.
    void Release();
    // Releases the lines held when every write on the bus log since `from`
    // took (what the driver printed since the last Drive follows at the next
    // one, or at Stop); otherwise drops them all and reports "the simulated bus failed N of M
    // writes of WHAT" (kExitFailed).
    int ReleaseIfWritesTook(std::size_t from, const char *what);
    // Stops the sensor, withdraws the registration, passes on the driver's
    // last lines and gives standard output back, so that the outputs written
    // after the stop reach the real one. Returns the exit status (reported).
    int Stop();

    // Where the tool's own text goes: standard output, or standard error
    // where an output file takes standard output.
    std::FILE *out() const { return output_.out(); }
    // Prepares one of the run's output files whole (output_file.h); the
    // file itself is written by Finish.
    bool Write(const std::string &path, std::string text, std::string &error);
    // The end of a run that went well: the tool's text flushed and checked,
    // then every output committed. Returns code, or kExitFailed after the
    // one line of what could not be written (standard output first: then no
    // file is touched).
    int Finish(int code);

    const HostSide &host() const { return host_; }
    HostSide &host() { return host_; }

  private:
    struct DrainAfter {
        DriverOutput &output;
        ~DrainAfter() { output.Drain(); }
    };
    int Fail(int code, const std::string &message);

    DriverOutput output_;
    HostSide host_;
    OutputFiles files_;
};

}  // namespace ar0330::simcli

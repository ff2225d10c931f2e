// SPDX-License-Identifier: MIT
// One run of the real driver on the simulated platform, for every tool. The
// harness owns the run: it checks the run's files as one set, takes the
// driver's output, powers the simulated platform on afresh, configures the
// driver as a host does before the sensor starts (register, reset the driver,
// select the WDR and image modes, fetch every default, set the frame rate),
// starts the sensor where the tool asks, checks that start-up, stops the
// driver and commits the outputs. A tool is a body that runs in between, on a
// Run: the host's side of the run, its text stream and its output files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ar0330/types.h"
#include "bus_step.h"
#include "driver_output.h"
#include "exit_status.h"
#include "frame_cycle.h"
#include "output_file.h"
#include "request.h"
#include "same_file.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::simcli {

// What the host fetched for the request, and the modes it runs in.
struct HostSide {
    IspCmosDefault isp{};
    IspBlackLevel blackLevel{};
    AeSensorDefault aeDefault{};
    AwbSensorDefault awbDefault{};
    std::uint32_t wdrMode = 0;  // as the host selected it
    // In WDR, the longest short exposure the AE gives for the ratios of long
    // to short a host asks about (in 1/64: 64 is 1:1).
    struct ShortExposure {
        std::uint32_t ratio;
        std::uint32_t intTimeMax;
    };
    std::vector<ShortExposure> shortExposures;
    unsigned imageMode = 0;  // as the driver chose it for the request
    // The sensor's 8-bit bus address, as the driver addresses it.
    std::uint8_t deviceAddress = 0;
    // Lines a second at the configured rate, as the AE record gives them.
    double LineRate() const { return 2.0 * aeDefault.u32HalfSecondLines; }
    bool Wdr() const { return sim::IsWdrMode(wdrMode); }
    // The lines the longest integration time stays short of the frame.
    std::uint32_t IntegrationMargin() const {
        return aeDefault.u32FrameLines - aeDefault.u32IntTimeMax;
    }
    // "image mode 1 (2M 1080p)", and with the WDR mode behind it.
    std::string ImageModeText() const;
    std::string ModeText() const;
};

// How far a tool's run starts the sensor before its body.
enum class Start {
    kNone,     // configured only
    kStartUp,  // the start-up sequence
    // The start-up, then the host's first frame where the request asks for it.
    kFirstFrame,
};

// What a tool asks of its run.
struct RunPlan {
    Request request;
    // The files the body writes through Run::Write, each with its option,
    // and the files the run reads, which no output may reach.
    std::vector<NamedFile> outputs;
    std::vector<NamedFile> inputs;
    Start start = Start::kNone;
    bool realtime = false;  // the start-up's pauses really sleep
    // A tool that judges or writes from the run gets no body when the run
    // went wrong (the simulated bus did not come up, the driver's start-up
    // failed, the sensor did not take every write): standard output stays
    // empty, one line says what failed, and the run ends with this status.
    // A tool that shows the run as it goes (kExitOk here) carries on.
    int failedReference = kExitFailed;
    // Where the output is a script: the driver's lines behind this prefix
    // and the script's first lines, held back with them.
    const char *prefix = nullptr;
    const char *preamble = "";
    // The driver's lines go to standard error; the body's text after the
    // stop goes to standard output.
    bool driverLinesToStandardError = false;
    // The tool's text and the driver's lines wait until the run went well,
    // for a run whose text a late refusal must leave unwritten.
    bool holdText = false;
    // Nothing of the run goes out but its failures: a second look at the
    // driver, whose results the tool keeps.
    bool silent = false;
    // Sees every bus operation from the start-up on, with the stream of the
    // tool's text.
    std::function<void(const sim::Operation &, std::FILE *out)> observer;
};

// A running or stopped run, as its body sees it.
class Run {
  public:
    const HostSide &host() const { return host_; }
    // Where the tool's text goes: standard output, or standard error where
    // an output file takes standard output (or, while the driver runs, where
    // its lines go to standard error).
    std::FILE *out() const;
    // Calls the driver through `call`, then passes on what it printed.
    template <typename Call>
    auto Drive(Call &&call) -> decltype(call()) {
        const DrainAfter drain{output_};
        return call();
    }
    // Prepares one of the run's output files whole (output_file.h); it is
    // committed with the others when the body gives its verdict.
    bool Write(const std::string &path, std::string text, std::string &error);
    // A failure of the body, reported here in one line (or already, without
    // a message): the run ends with `code` and commits none of its outputs.
    int Failed(int code, const std::string &message);
    int Failed(int code);
    // The registers of the sync table the host fetches every frame; with the
    // driver running.
    std::vector<std::uint16_t> SyncRegisters();
    // Puts a frame cycle on the host's tables and this run's AE record.
    bool Attach(sim::FrameCycle &cycle, std::string &error);

    // What the start-up put on the bus, where the run started the sensor,
    // and the host's first frame.
    const std::vector<sim::BusStep> &startUp() const { return startUp_; }
    const std::vector<sim::BusStep> &firstFrame() const { return firstFrame_; }
    // Where the start-up sequence named in the request leaves another window
    // than the one the request's image mode starts, that in words; else empty.
    const std::string &startUpNote() const { return startUpNote_; }
    // The registers the start-up and the first frame leave set since the last
    // soft reset, by address.
    const std::map<std::uint16_t, std::uint16_t> &leftSet() const { return leftSet_; }

  private:
    friend int RunTool(const RunPlan &, const std::function<int(Run &)> &,
                       const std::function<int(Run &)> &);
    struct DrainAfter {
        DriverOutput &output;
        ~DrainAfter() { output.Drain(); }
    };
    explicit Run(const RunPlan &plan) : plan_(plan) {}
    int Configure();
    int StartSensor();
    int Stop();
    int Finish(int code);
    int Fail(int code, const std::string &message, bool shown = true);

    const RunPlan &plan_;
    DriverOutput output_;
    HostSide host_;
    OutputFiles files_;
    bool stopped_ = false;
    bool failed_ = false;
    bool outputTakesStandardOutput_ = false;
    std::vector<sim::BusStep> startUp_;
    std::string startUpNote_;
    std::vector<sim::BusStep> firstFrame_;
    std::map<std::uint16_t, std::uint16_t> leftSet_;
};

// Runs one tool: configures the driver for the plan's request and starts the
// sensor as far as it asks, calls `running` (with the driver running; may be
// empty), stops the driver, calls `stopped`, whose status is the verdict, and
// commits the outputs. Returns the exit status. Every failure is reported in
// one line on standard error: kExitBadArguments for two outputs that reach
// one file, an output over an input, and a request no image mode takes;
// kExitFailed for an output that cannot be written; the plan's
// failedReference for a run that went wrong. A body's own failures go
// through Run::Failed; a `running` body returns kExitOk or such a failure.
int RunTool(const RunPlan &plan, const std::function<int(Run &)> &running,
            const std::function<int(Run &)> &stopped);
inline int RunTool(const RunPlan &plan, const std::function<int(Run &)> &stopped) {
    return RunTool(plan, {}, stopped);
}

// The start-up of every sequence --sequence can name, each a silent run of
// its own for `base`'s frame rate and WDR mode at the sequence's size:
// `running` and `stopped` as for RunTool, with the run's request. Runs the
// driver refuses are left out. They leave the state file alone.
void RunEachSequence(const Request &base, const std::function<void(Run &)> &running,
                     const std::function<void(const Request &, Run &)> &stopped);

}  // namespace ar0330::simcli

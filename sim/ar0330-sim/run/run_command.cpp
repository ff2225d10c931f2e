// SPDX-License-Identifier: MIT
// ar0330-sim run: the command line of the camera session.
#include <memory>
#include <string>

#include "bringup_options.h"
#include "camera_session.h"
#include "command_line.h"
#include "decimal.h"
#include "exit_status.h"
#include "option_values.h"

namespace ar0330::simcli {
namespace {

// Declares the session's options on a CLI11 subcommand and starts the session from what was
// parsed. The values gather in one shared options block, whose initial contents serve as the
// defaults. They are checked in two stages: single texts while their option is read, and
// combinations once the whole subcommand is known. The exit status travels back through a
// reference, since a CLI11 callback returns nothing.
constexpr int kMaxTarget = 254;  // a level of 255 is a clipped picture

constexpr char kAbout[] =
    "The camera session: the start-up, then a synthetic scene under a simple auto-exposure "
    "loop, frame by frame. The driver runs on the simulated host's frame cycle; the session "
    "shows a frame table and writes CSV, a chart and the bus as a Value Change Dump. The tool "
    "that runs when none is named.";

constexpr char kFooter[] =
    "FILE may be \"-\" for standard output (the session's own lines then go to standard "
    "error), and the --script FILE \"-\" for standard input; a device, a FIFO or /dev/stdout "
    "is written in place, a symlink's target is written, and a regular file is replaced "
    "whole, keeping its mode. The outputs are written together once the run went well; two "
    "that reach one file, or one that reaches the script or the state file, are refused.\n"
    "Exit status: 0 on success, 2 for bad options or a bad script file (nothing is written "
    "then), 1 when the run fails or an output file or standard output cannot be written "
    "(the files are then left as they were).";

// What the command line names together, checked once it is read: why it is
// refused, or empty.
std::string Refusal(const RunOptions &o) {
    // What would start after the last frame would never be seen.
    const std::string late = " after the last of " + std::to_string(o.frames) + " frames";
    // Equal rates pass, and so does the default of 0, which leaves the frame rate fixed.
    if (o.minFps > o.request.request.fps) {
        return "--min-fps must not be above --fps";
    }
    // Frames count from 0, so with 60 frames a window from 59 passes and one from 60 is refused.
    // The window's end is not tested: 50:100 is accepted and stays on to the end of the run.
    if (o.pixelDetect && o.pixelDetect->from >= o.frames) {
        return "--pixel-detect starts" + late;
    }
    // A step without a frame holds -1 and passes; StepAt then puts it at half the frame count,
    // which is inside the run for one frame or more.
    if (o.scene.kind == Scene::Kind::kStep && o.scene.at >= o.frames) {
        return "--scene steps" + late;
    }
    return "";
}

}  // namespace

// The caller's status must outlive the parse, because the callback writes to it after this
// function has returned.
void AddRunTool(CLI::App &app, int &status) {
    // The lambdas below hold copies of this pointer. They keep the options alive until CLI11 runs
    // them, and with them the fields that other options are given by reference.
    const auto o = std::make_shared<RunOptions>();
    CLI::App *run = app.add_subcommand("run", kAbout)->footer(kFooter);
    const std::string largest = std::to_string(kLargestIndex);
    AddRequestOptions(*run, o->request);
    AddValue(*run, "--min-fps", "RATE",
             "in low light, let the exposure loop lower the frame rate down to RATE, at most "
             "--fps, before it raises the gain above 2x",
             "frame rate", FrameRates(),
             [o](const std::string &v) { return ParseFps(v, o->minFps); });
    AddWhole(*run, "--frames", "N", "frames to run", o->frames, 1, static_cast<int>(kMostFrames));
    // The default shown in the help is put together from the scene's initial brightness values, so
    // it follows a change to them; the leading "step:" is fixed and has to match the initial kind.
    AddValue(*run, "--scene", "PROFILE", "scene brightness in lux over the run", "scene",
             "const:LUX, step:FROM:TO[@FRAME] (half way without FRAME) or ramp:FROM:TO; LUX "
             "above 0 and below 10000000, FRAME 0 to " +
                 largest,
             [o](const std::string &v) { return ParseScene(v, o->scene); })
        ->default_str("step:" + sim::ShownNumber(o->scene.from) + ":" +
                      sim::ShownNumber(o->scene.to));
    AddWhole(*run, "--target", "LEVEL", "brightness the exposure loop aims at", o->target, 1,
             kMaxTarget);
    AddFlag(*run, "--realtime", "honour the pauses of the start-up sequence and of scripts",
            o->realtime);
    AddFlag(*run, "--trace", "print every bus operation in order", o->trace);
    AddFile(*run, "--script",
            "run a register script through sensor_prog after start-up: one 32-bit word a line, "
            "in hex (0x optional), '#' starts a comment; tag FFFE pauses, tag FFFF ends the "
            "script",
            o->scriptPath);
    // The window is created when the option is read. Without the option it stays empty, which is
    // how Refusal knows there is nothing to check.
    AddValue(*run, "--pixel-detect", "A:B", "pixel-detect mode on at frame A, off again at frame B",
             "frame window", "0 <= A < B <= " + largest,
             [o](const std::string &v) { return ParseWindow(v, o->pixelDetect.emplace()); });
    AddFile(*run, "--csv", "write the per-frame figures as CSV", o->csvPath);
    AddFile(*run, "--plot", "draw scene, brightness, integration time and gain as SVG",
            o->plotPath);
    // The handle is kept because the bus speed and the wire fault only shape the dump: both
    // options need this one, and CLI11 rejects them without it.
    CLI::Option *vcd = AddFile(*run, "--vcd",
                               "write what the session puts on the sensor's bus, start-up and "
                               "frames, as a Value Change Dump of SCL and SDA (100 ns a step, "
                               "read at 10 MHz)",
                               o->vcdPath);
    // busHz is in hertz and the option in kilohertz, so the initial 100000 is divided by 1000 for
    // the help.
    AddValue(*run, "--bus-speed", "SPEED", "the bus clock of the dump", "bus speed", "100k or 400k",
             [o](const std::string &v) { return ParseBusSpeed(v, o->busHz); })
        ->default_str(sim::ShownNumber(o->busHz / 1000.0) + "k")
        ->needs(vcd);
    AddValue(*run, "--vcd-fault", "KIND[@N]",
             "one fault on the dump's wire: nack (the sensor refuses the last byte of transfer "
             "N), short-pause (pause N lasts half as long), value (transfer N's value "
             "inverted), drop (transfer N left out), outside (a write of the line length "
             "before transfer N)",
             "fault", "N from 0 (the default) to " + largest,
             [o](const std::string &v) { return ParseWireFault(v, o->vcdFault); })
        ->needs(vcd);
    // CLI11 calls this after the subcommand's options are read, so the combined check does not
    // depend on their order. A refusal sets the status without starting the session.
    run->callback([o, &status] {
        const std::string refusal = Refusal(*o);
        status = refusal.empty() ? RunCameraSession(*o) : UsageError(refusal);
    });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim run: the command line of the camera session.
#include "tools.h"

#include <string>

#include "camera_session.h"
#include "command_line.h"
#include "driver_limits.h"
#include "exit_status.h"
#include "option_values.h"
#include "request_options.h"

namespace ar0330::simcli {
namespace {

// Turns the command line of the run tool into an Options value and passes it to the camera
// session. RunCommand registers a handler for each option, lets CommandLine parse the arguments
// through them, then has CheckTogether judge the combinations that no single handler can see. The
// session starts only after both stages succeed; otherwise their exit code is returned. The ranges
// in the usage text, the hints at registration and the bounds passed to the parsers are separate
// copies and have to be changed together.
std::string Usage() {
    // The first literal is made a std::string so that + concatenates. AR0330_SIM_FPS_RANGE is
    // joined to its neighbours as adjacent literals, so it has to remain a macro that expands to a
    // string literal.
    return std::string(R"(Usage: ar0330-sim [run] [OPTION]...
Run the AR0330 driver end to end on a simulated ISP host, bus and sensor: register
the callbacks, configure the modes, fetch the defaults, start the sensor, then
follow a synthetic scene with a simple auto-exposure loop, frame by frame. The
tool that runs when none is named.

)") + kRequestUsage +
           R"(  --min-fps RATE       in low light, let the exposure loop lower the frame rate
                         down to RATE, )" AR0330_SIM_FPS_RANGE R"( and at most --fps, before it
                         raises the gain above 2x
  --frames N           frames to run, 1 to 100000 (default 60)
  --scene PROFILE      scene brightness in lux, above 0 and below 10000000, over
                         the run: const:LUX, step:FROM:TO[@FRAME] (default
                         step:100:10000, half way; FRAME 0 to 1000000), ramp:FROM:TO
  --target LEVEL       brightness the exposure loop aims at, 1 to 254 (default 118)
  --realtime           honour the pauses of the start-up sequence and of scripts
  --trace              print every bus operation in order
  --script FILE        run a register script through sensor_prog after start-up:
                         one 32-bit word a line, in hex (0x optional), '#' starts
                         a comment; tag FFFE pauses, tag FFFF ends the script
  --pixel-detect A:B   pixel-detect mode on at frame A, off again at frame B,
                         0 <= A < B <= 1000000
  --csv FILE           write the per-frame figures as CSV
  --plot FILE.svg      draw scene, brightness, integration time and gain
  --vcd FILE           write what the session puts on the sensor's bus, start-up
                         and frames, as a Value Change Dump of SCL and SDA
                         (100 ns a step, read at 10 MHz)
  --bus-speed SPEED    with --vcd: the bus clock, 100k or 400k (default 100k)
  --vcd-fault KIND[@N] with --vcd: put one fault on the wire: nack (the sensor
                         refuses the last byte of transfer N), short-pause (pause
                         N lasts half as long), value (transfer N's value
                         inverted), drop (transfer N left out), outside (a write
                         of the line length before transfer N); N counts from 0,
                         0 to 1000000 (default 0)

FILE may be "-" for standard output (the session's own lines then go to
standard error), and the --script FILE "-" for standard input; a device, a FIFO
or /dev/stdout is written in place, a symlink's target is written, and a regular
file is replaced whole, keeping its mode. The outputs are written together once
the run went well; two that reach one file, or one that reaches the script or
the state file, are refused. Exit status: 0 on success, 2 for bad options or a
bad script file (nothing is written then), 1 when the run fails or an output
file or standard output cannot be written (the files are then left as they
were).
)";
}

// What the command line names together, checked once it is read.
int CheckTogether(const CommandLine &line, const Options &o) {
    // The bus clock and the fault shape the dump; without one they would go unseen.
    for (const char *dumpOnly : {"--bus-speed", "--vcd-fault"}) {
        // Asking whether the option was given, rather than looking at its value, also catches one
        // that merely repeats the default.
        if (line.Given(dumpOnly) && o.vcdPath.empty()) {
            return UsageError(std::string(dumpOnly) + " needs --vcd");
        }
    }
    // Equal rates pass, which leaves the loop no room to slow down; 15 with --fps 10 is refused.
    if (o.minFps > o.request.fps) {
        return UsageError("--min-fps must not be above --fps");
    }
    // What would start after the last frame would never be seen.
    const std::string frames = std::to_string(o.frames);
    // Frames count from 0, so in a run of 60 the last is frame 59: a window from 59 passes and one
    // from 60 is refused. Its end is not checked, so a window may outlast the run.
    if (o.pixelDetect && o.pixelDetect->from >= o.frames) {
        return UsageError("--pixel-detect starts after the last of " + frames + " frames");
    }
    // A step without an explicit frame has at = -1 and passes here; LuxAt places it half way
    // through whatever length the run has.
    if (o.scene.kind == Scene::Kind::kStep && o.scene.at >= o.frames) {
        return UsageError("--scene steps after the last of " + frames + " frames");
    }
    return kExitOk;
}

}  // namespace

int RunCommand(int argc, char **argv, int first) {
    // The handlers below capture this object by reference, so it has to outlive every call that
    // line makes to them.
    Options o;
    CommandLine line("run", Usage());
    AddRequestOptions(line, o);
    line.Value("--min-fps", "frame rate", " (" AR0330_SIM_FPS_RANGE ")",
               [&o](const std::string &v) { return ParseFps(v, o.minFps); });
    line.Value("--frames", "frame count", " (1 to 100000)",
               [&o](const std::string &v) { return ParseInt(v, 1, 100000, o.frames); });
    // The assignment inside the return both reports the result and records it. The flag is needed
    // because the default Scene holds the same values as an explicit step:100:10000, so the scene
    // alone cannot tell whether the user chose it.
    line.Value("--scene", "scene", "",
               [&o](const std::string &v) { return o.sceneGiven = ParseScene(v, o.scene); });
    line.Value("--target", "target", " (1 to 254)",
               [&o](const std::string &v) { return ParseInt(v, 1, 254, o.target); });
    line.Flag("--realtime", [&o] { o.realtime = true; });
    line.Flag("--trace", [&o] { o.trace = true; });
    line.Value("--script", "script file", "",
               [&o](const std::string &v) { return ParseFileName(v, o.scriptPath); });
    // The optional has to hold a window before ParseWindow can write into it, so emplace creates
    // one first. CheckTogether later takes an optional with a value to mean that the mode was
    // asked for.
    line.Value("--pixel-detect", "frame window", " (A:B, 0 <= A < B <= 1000000)",
               [&o](const std::string &v) { return ParseWindow(v, o.pixelDetect.emplace()); });
    line.Value("--csv", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.csvPath); });
    line.Value("--plot", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.plotPath); });
    line.Value("--vcd", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.vcdPath); });
    line.Value("--bus-speed", "bus speed", " (100k or 400k)",
               [&o](const std::string &v) { return ParseBusSpeed(v, o.busHz); });
    line.Value("--vcd-fault", "fault",
               " (nack, short-pause, value, drop or outside, @N 0 to 1000000)",
               [&o](const std::string &v) { return ParseWireFault(v, o.vcdFault); });
    // The test is whether there is a code at all, not whether it is nonzero, so parsing can also
    // end the command with status 0.
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    // Combinations wait until the whole line is read because options may come in any order:
    // --min-fps may stand before the --fps it is compared with.
    if (const int code = CheckTogether(line, o); code != kExitOk) {
        return code;
    }
    return RunCameraSession(o);
}

}  // namespace ar0330::simcli

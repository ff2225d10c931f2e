// SPDX-License-Identifier: MIT
#include "options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ar0330/ar0330.h"

namespace ar0330::simcli {

namespace {

struct NamedSequence {
    const char *name;
    void (*run)(void);
};
// The exported start-up sequences; sensor_init chooses three of them.
constexpr NamedSequence kSequences[] = {
    {"sensor_init_2M_1080p", sensor_init_2M_1080p},
    {"sensor_init_3M_1536p", sensor_init_3M_1536p},
    {"sensor_init_3M_1296p", sensor_init_3M_1296p},
    {"sensor_init_3M_1536p_mipi", sensor_init_3M_1536p_mipi},
    {"sensor_init_3M_1296p_mipi", sensor_init_3M_1296p_mipi},
};

bool ParseInt(const std::string &text, long low, long high, int &value) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool ParseSize(const std::string &text, std::uint16_t &width, std::uint16_t &height) {
    const std::size_t x = text.find('x');
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, 65535, w) ||
        !ParseInt(text.substr(x + 1), 1, 65535, h)) {
        return false;
    }
    width = static_cast<std::uint16_t>(w);
    height = static_cast<std::uint16_t>(h);
    return true;
}

bool ParseFps(const std::string &text, float &fps) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    fps = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::isfinite(fps) && fps > 0.0f;
}

bool ParseWdr(const std::string &text, std::uint32_t &mode) {
    if (text == "none") {
        mode = 0;
    } else if (text == "2to1-half") {
        mode = 3;
    } else if (text == "2to1-full") {
        mode = 4;
    } else {
        return false;
    }
    return true;
}

bool ParseWindow(const std::string &text, PixelDetectWindow &window) {
    const std::size_t colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), 0, 1000000, window.from) &&
           ParseInt(text.substr(colon + 1), 0, 1000000, window.to) && window.from < window.to;
}

// A rate in Hz with an optional k or M suffix: "10M", "2.5M", "400k".
bool ParseRate(const std::string &text, double &rate) {
    char *end = nullptr;
    rate = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (end != nullptr && (*end == 'k' || *end == 'M')) {
        rate *= *end == 'k' ? 1e3 : 1e6;
        ++end;
    }
    return end != nullptr && *end == '\0' && std::isfinite(rate) && rate >= 1.0 && rate <= 1e12;
}

}  // namespace

const char *UsageText() {
    return R"(Usage: ar0330-sim [OPTION]...
Run the AR0330 driver end to end on a simulated ISP host, bus and sensor: register
the callbacks, configure the modes, fetch the defaults, start the sensor, then
follow a synthetic scene with a simple auto-exposure loop, frame by frame.

Options:
  --size WxH           requested picture size (default 1920x1080)
  --fps RATE           requested frame rate, up to 30 (default 30)
  --min-fps RATE       let the exposure loop lower the frame rate down to RATE in
                         low light, before it raises the gain above 2x
  --wdr MODE           none, 2to1-half or 2to1-full (default none)
  --frames N           frames to run, 1 to 100000 (default 60)
  --scene PROFILE      scene brightness in lux over the run:
                         const:LUX, step:FROM:TO[@FRAME] (default step:100:10000,
                         half way), ramp:FROM:TO
  --target LEVEL       brightness the exposure loop aims at, 1 to 254 (default 118)
  --realtime           honour the pauses of the start-up sequence and of scripts
  --trace              print every bus operation in order
  --script FILE        run a register script through sensor_prog after start-up:
                         one 32-bit word a line, in hex (0x optional), '#' starts
                         a comment; tag FFFE pauses, tag FFFF ends the script
  --pixel-detect A:B   pixel-detect mode on at frame A, off again at frame B
  --i2ctransfer        print the start-up sequence as a shell script of
                         i2ctransfer commands for a real board, then stop
  --i2c-bus N          bus number in the i2ctransfer commands (default 0)
  --sequence NAME      with --i2ctransfer: print this exported start-up sequence
                         instead of the one sensor_init runs, for example
                         sensor_init_3M_1296p_mipi
  --expect             print a shell script that reads back with i2ctransfer every
                         register the start-up leaves set and prints a capture
                         (the value the driver meant in a comment), then stop
  --compare FILE       compare a capture with the registers the start-up leaves
                         set: exit 0 when all match, 1 when any differs, is
                         missing or is extra, 2 for a bad capture file
  --wire FILE          check a capture of the sensor's bus, as sigrok's I2C decoder
                         prints it (sigrok-cli ... -P i2c:scl=SCL:sda=SDA -A i2c
                         --protocol-decoder-samplenum; FILE - for standard input),
                         against the start-up and the host's frames of the chosen
                         mode: exit 0 when all holds, 1 for findings, 2 for a bad
                         file
  --samplerate RATE    with --wire: the capture's sample rate in Hz, k or M
                         suffix allowed (10M for a dump of --vcd)
  --vcd FILE           write what the session puts on the sensor's bus, start-up
                         and frames, as a Value Change Dump of SCL and SDA
                         (100 ns a step, read at 10 MHz)
  --bus-speed SPEED    with --vcd: the bus clock, 100k or 400k (default 100k)
  --vcd-fault KIND[@N] with --vcd: put one fault on the wire: nack (the sensor
                         refuses the last byte of transfer N), short-pause (pause
                         N lasts half as long), value (transfer N's value
                         inverted), drop (transfer N left out), outside (a write
                         of the line length before transfer N); N counts from 0
  --csv FILE           write the per-frame figures as CSV
  --plot FILE.svg      draw scene, brightness, integration time and gain
  --defaults           print every default the driver hands the host, then stop
  --json FILE          write the same defaults as JSON, then stop
  --plot-curves FILE.svg
                       draw the tone curves of the chosen mode, then stop
  --help               show this help

Bus mapping for --i2ctransfer: the driver selects device 0x20, the sensor's 8-bit
write address; i2ctransfer takes the 7-bit address 0x10. Each register write becomes
one 4-byte message, register address then value, most significant byte first as
the sensor expects on the wire (the driver hands its bus driver the same bytes low
byte first), and each pause a sleep:
  0x301A = 0x0001  ->  i2ctransfer -y 0 w4@0x10 0x30 0x1a 0x00 0x01
A read-back (--expect) writes the 2-byte register address and reads 2 bytes, the
value most significant byte first:
  i2ctransfer -y 0 w2@0x10 0x30 0x1a r2   ->  0x10 0xd8

Capture format (--expect prints it, --compare reads it): one register a line,
"0xADDR 0xVALUE", four hex digits each, for example "0x301A 0x10D8"; blank lines
and text behind '#' are ignored.

Environment of the simulated platform, read by ar0330-sim and by any program run
with the simulated bus library in LD_PRELOAD, such as the i2c-tools:
  AR0330_SIM_STATE=FILE    keep the sensor's registers in FILE, in the capture
                             format, so that they outlive the process and any
                             number of processes share one sensor; a missing file
                             is a powered-on sensor
  AR0330_SIM_CHIP_VERSION=0xHHHH
                           the chip version the sensor reports, in place of its
                             own, to try a chip check

Lines the driver prints are shown behind "[driver] ". Exit status: 0 on success,
2 for bad options, sizes, modes, script or capture files, 1 when the run itself
fails or an output file cannot be written (it is then left as it was).
)";
}

std::optional<Options> ParseOptions(int argc, char **argv, std::string &error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto flag = [&](bool &target) -> bool {
            if (hasValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        auto bad = [&](const char *what) {
            error = "invalid " + std::string(what) + " '" + value + "' for " + name;
            return std::nullopt;
        };

        if (name == "--help" || name == "-h") {
            if (!flag(options.help))
                return std::nullopt;
        } else if (name == "--realtime") {
            if (!flag(options.realtime))
                return std::nullopt;
        } else if (name == "--trace") {
            if (!flag(options.trace))
                return std::nullopt;
        } else if (name == "--i2ctransfer") {
            if (!flag(options.i2ctransfer))
                return std::nullopt;
        } else if (name == "--defaults") {
            if (!flag(options.defaults))
                return std::nullopt;
        } else if (name == "--expect") {
            if (!flag(options.expect))
                return std::nullopt;
        } else if (name == "--json" || name == "--plot-curves" || name == "--compare" ||
                   name == "--wire" || name == "--vcd") {
            if (!takeValue())
                return std::nullopt;
            if (value.empty())
                return bad("file name");
            (name == "--json"          ? options.jsonPath
             : name == "--plot-curves" ? options.curvesPath
             : name == "--compare"     ? options.comparePath
             : name == "--wire"        ? options.wirePath
                                       : options.vcdPath) = value;
        } else if (name == "--samplerate") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseRate(value, options.sampleRate))
                return bad("sample rate");
        } else if (name == "--bus-speed") {
            if (!takeValue())
                return std::nullopt;
            double hz = 0.0;
            if (!ParseRate(value, hz) || (hz != 1e5 && hz != 4e5))
                return bad("bus speed (100k or 400k)");
            options.busHz = static_cast<std::uint32_t>(hz);
            options.busSpeedGiven = true;
        } else if (name == "--vcd-fault") {
            if (!takeValue())
                return std::nullopt;
            if (options.vcdFault.kind != WireFaultKind::kNone) {
                error = "--vcd-fault given twice: one fault a dump";
                return std::nullopt;
            }
            if (!ParseWireFault(value, options.vcdFault))
                return bad("fault");
        } else if (name == "--size") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseSize(value, options.width, options.height))
                return bad("size");
        } else if (name == "--fps") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseFps(value, options.fps))
                return bad("frame rate");
        } else if (name == "--min-fps") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseFps(value, options.minFps) || options.minFps < 1.0f) {
                return bad("frame rate");
            }
        } else if (name == "--wdr") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseWdr(value, options.wdrMode))
                return bad("WDR mode");
        } else if (name == "--frames") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseInt(value, 1, 100000, options.frames))
                return bad("frame count");
        } else if (name == "--scene") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseScene(value, options.scene))
                return bad("scene");
            options.sceneGiven = true;
        } else if (name == "--target") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseInt(value, 1, 254, options.target))
                return bad("target");
        } else if (name == "--script") {
            if (!takeValue())
                return std::nullopt;
            if (value.empty())
                return bad("script file");
            options.scriptPath = value;
        } else if (name == "--pixel-detect") {
            if (!takeValue())
                return std::nullopt;
            PixelDetectWindow window;
            if (!ParseWindow(value, window))
                return bad("frame window");
            options.pixelDetect = window;
        } else if (name == "--i2c-bus") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseInt(value, 0, 255, options.i2cBus))
                return bad("bus number");
        } else if (name == "--sequence") {
            if (!takeValue())
                return std::nullopt;
            options.sequence = nullptr;
            for (const NamedSequence &sequence : kSequences) {
                if (value == sequence.name) {
                    options.sequenceName = sequence.name;
                    options.sequence = sequence.run;
                }
            }
            if (options.sequence == nullptr)
                return bad("start-up sequence");
        } else if (name == "--csv") {
            if (!takeValue())
                return std::nullopt;
            if (value.empty())
                return bad("file name");
            options.csvPath = value;
        } else if (name == "--plot") {
            if (!takeValue())
                return std::nullopt;
            if (value.empty())
                return bad("file name");
            options.plotPath = value;
        } else {
            error = "unknown option '" + name + "' (try --help)";
            return std::nullopt;
        }
    }
    if (options.sequence != nullptr && !options.i2ctransfer && options.wirePath.empty()) {
        error = "--sequence needs --i2ctransfer or --wire";
        return std::nullopt;
    }
    if (!options.wirePath.empty() && options.sampleRate == 0.0) {
        error = "'" + options.wirePath + "': no sample rate: --wire needs --samplerate RATE";
        return std::nullopt;
    }
    if (options.sampleRate != 0.0 && options.wirePath.empty()) {
        error = "--samplerate needs --wire";
        return std::nullopt;
    }
    if ((options.busSpeedGiven || options.vcdFault.kind != WireFaultKind::kNone) &&
        options.vcdPath.empty()) {
        error = std::string(options.busSpeedGiven ? "--bus-speed" : "--vcd-fault") + " needs --vcd";
        return std::nullopt;
    }
    if (options.minFps > options.fps) {
        error = "--min-fps must not be above --fps";
        return std::nullopt;
    }
    const char *modes[] = {options.i2ctransfer ? "--i2ctransfer" : nullptr,
                           options.expect ? "--expect" : nullptr,
                           options.comparePath.empty() ? nullptr : "--compare",
                           options.wirePath.empty() ? nullptr : "--wire",
                           options.vcdPath.empty() ? nullptr : "--vcd",
                           options.DefaultsView() ? "--defaults/--json/--plot-curves" : nullptr};
    const char *chosen = nullptr;
    for (const char *mode : modes) {
        if (mode != nullptr && chosen != nullptr) {
            error = std::string(chosen) + " and " + mode + " cannot be combined";
            return std::nullopt;
        }
        chosen = mode != nullptr ? mode : chosen;
    }
    return options;
}

}  // namespace ar0330::simcli

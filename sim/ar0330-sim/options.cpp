// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ar0330/ar0330.h"
#include "capture.h"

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

}  // namespace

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

struct WdrOption {
    const char *name;
    std::uint32_t mode;
};
constexpr WdrOption kWdrOptions[] = {
    {"none", WDR_MODE_NONE},
    {"2to1-half", WDR_MODE_2TO1_HALF_RATE_FRAME},
    {"2to1-full", WDR_MODE_2TO1_FULL_RATE_FRAME},
};

bool ParseWdr(const std::string &text, std::uint32_t &mode) {
    for (const WdrOption &option : kWdrOptions) {
        if (text == option.name) {
            mode = option.mode;
            return true;
        }
    }
    return false;
}

const char *WdrOptionName(std::uint32_t mode) {
    for (const WdrOption &option : kWdrOptions) {
        if (option.mode == mode) {
            return option.name;
        }
    }
    return "?";
}

const char *FindSequence(const std::string &name, void (**run)(void)) {
    for (const NamedSequence &sequence : kSequences) {
        if (name == sequence.name) {
            *run = sequence.run;
            return sequence.name;
        }
    }
    return nullptr;
}

namespace {

// ADDR[,ADDR...], each in hex ("0x" optional), none twice.
bool ParseAddressList(const std::string &text, std::vector<std::uint16_t> &addresses) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::uint16_t address = 0;
        if (!ParseHexWord(text.substr(start, comma - start), address) ||
            std::find(addresses.begin(), addresses.end(), address) != addresses.end()) {
            return false;
        }
        addresses.push_back(address);
        start = comma + 1;
    }
    return true;
}

bool ParseWindow(const std::string &text, PixelDetectWindow &window) {
    const std::size_t colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), 0, 1000000, window.from) &&
           ParseInt(text.substr(colon + 1), 0, 1000000, window.to) && window.from < window.to;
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
  --i2ctransfer        print the start-up sequence, then the host's first frame
                         (the sync-table writes for the frame rate and the first
                         exposure), as a shell script of i2ctransfer commands for
                         a real board, then stop; the script first checks that
                         0x3000 reads the AR0330's version, 0x2604
  --i2c-bus N          bus number in the i2ctransfer commands (default 0)
  --sequence NAME      with --i2ctransfer, --expect or --compare: this exported
                         start-up sequence instead of the one sensor_init runs,
                         for example sensor_init_3M_1296p_mipi
  --start-up-only      with --i2ctransfer, --expect or --compare: leave out the
                         host's first frame
  --expect             print a shell script that reads back with i2ctransfer every
                         register the start-up and the first frame leave set and
                         prints a capture (the value the driver meant in a
                         comment), then stop
  --compare FILE       compare a capture with the registers the start-up and the
                         first frame leave set, for the request in the capture's
                         header where the options name none: exit 0 when every
                         one of them matches (registers the capture holds beyond
                         them are listed), 1 when any differs or is missing, 2
                         for a bad capture file or one taken for another request
  --ignore ADDR[,ADDR...]
                       with --compare: leave out these registers (a board changes
                         them by itself); the report lists them
  --decode FILE        explain a capture or a state file: window, frame and line
                         length, integration time, gains, reset and streaming,
                         and every other register as it is, then stop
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
byte first), and each pause a sleep, of whole seconds rounded up where sleep
takes no fractions:
  0x301A = 0x0001  ->  i2ctransfer -y 0 w4@0x10 0x30 0x1a 0x00 0x01
A read-back (--expect) writes the 2-byte register address and reads 2 bytes, the
value most significant byte first:
  i2ctransfer -y 0 w2@0x10 0x30 0x1a r2   ->  0x10 0xd8

Capture format (--expect prints it, --compare and --decode read it): one register
a line, "0xADDR 0xVALUE", four hex digits each, for example "0x301A 0x10D8"; blank
lines and text behind '#' are ignored, except the header lines "# size: WxH",
"# frame rate: RATE fps", "# WDR mode: MODE", "# sequence: NAME" and
"# first frame: yes|no", which name the request it was taken for.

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
                   name == "--decode") {
            if (!takeValue())
                return std::nullopt;
            if (value.empty())
                return bad("file name");
            (name == "--json"          ? options.jsonPath
             : name == "--plot-curves" ? options.curvesPath
             : name == "--decode"      ? options.decodePath
                                       : options.comparePath) = value;
        } else if (name == "--start-up-only") {
            if (!flag(options.startUpOnly))
                return std::nullopt;
        } else if (name == "--ignore") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseAddressList(value, options.ignore))
                return bad("register list");
        } else if (name == "--size") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseSize(value, options.width, options.height))
                return bad("size");
            options.sizeGiven = true;
        } else if (name == "--fps") {
            if (!takeValue())
                return std::nullopt;
            if (!ParseFps(value, options.fps))
                return bad("frame rate");
            options.fpsGiven = true;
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
            options.wdrGiven = true;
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
            options.sequenceName = FindSequence(value, &options.sequence);
            if (options.sequenceName == nullptr)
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
    const bool bringUp = options.i2ctransfer || options.expect || !options.comparePath.empty();
    if (options.sequence != nullptr && !bringUp) {
        error = "--sequence needs --i2ctransfer, --expect or --compare";
        return std::nullopt;
    }
    if (options.startUpOnly && !bringUp) {
        error = "--start-up-only needs --i2ctransfer, --expect or --compare";
        return std::nullopt;
    }
    if (!options.ignore.empty() && options.comparePath.empty()) {
        error = "--ignore needs --compare";
        return std::nullopt;
    }
    if (options.minFps > options.fps) {
        error = "--min-fps must not be above --fps";
        return std::nullopt;
    }
    const char *modes[] = {options.i2ctransfer ? "--i2ctransfer" : nullptr,
                           options.expect ? "--expect" : nullptr,
                           options.comparePath.empty() ? nullptr : "--compare",
                           options.decodePath.empty() ? nullptr : "--decode",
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

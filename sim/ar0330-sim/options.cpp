// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "ar0330/ar0330.h"
#include "ar0330_chip.h"
#include "capture.h"
#include "modes.h"
#include "wire_fault.h"

namespace ar0330::simcli {

namespace {

// Turns the command line into an Options value with the help of a table that holds one row per
// option: its name, the runs it serves, the run it chooses and a setter that parses its value.
// ParseOptions looks up each argument's row and calls the setter, which relies on the small
// parsers here. Checks that involve several options wait until the last argument is read, so the
// order of the options does not matter to them. The first failure ends the parse with a message
// and no Options. The usage text and the one-line description of a request are built here too.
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

// Accepts a decimal number that fills the whole text and lies within low and high, both included.
// On failure value keeps what it held. The bounds have to fit an int, as the result is narrowed to
// one.
bool ParseInt(const std::string &text, long low, long high, int &value) {
    // strtol would read an empty text as 0 and stop at its terminating zero, which the test below
    // could not tell from a real "0".
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Text left over, as in "12x", is refused. A number too large for a long comes back as the
    // largest or smallest long, which the range test then turns down.
    if (*end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

// Splits at the first 'x', so "1920x1080" gives 1920 and 1080, while "1920x1080x2" fails on its
// second part. Both outputs are written only after both halves have parsed. The limit of 65535
// makes the casts exact; whether the driver supports the size is not decided here.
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

// The driver's frame rates, for --fps and --min-fps.
constexpr float kLowestFps = 1.0f;
// The option rows and the usage text spell these two bounds out as "1 to 30", so a change here has
// to be repeated there.
constexpr float kHighestFps = 30.0f;

// Unlike ParseInt, this stores what it read in fps even when it returns false, so the caller must
// not use the value after a failure.
bool ParseFps(const std::string &text, float &fps) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    fps = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::isfinite(fps) && fps >= kLowestFps && fps <= kHighestFps;
}

struct WdrOption {
    const char *name;
    std::uint32_t mode;
};
// Read in both directions: ParseWdr goes from name to mode and WdrOptionName from mode to name, so
// a name given to --wdr comes back unchanged. The error line of --wdr and the usage text list the
// same names by hand.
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

// Gives the word that --wdr takes, such as "2to1-half", where WdrModeName gives the description
// for people. A mode outside the table yields "?", which ParseWdr would refuse.
const char *WdrOptionName(std::uint32_t mode) {
    for (const WdrOption &option : kWdrOptions) {
        if (option.mode == mode) {
            return option.name;
        }
    }
    return "?";
}

// Hands back the table's own string rather than the caller's, so the pointer stays valid after
// name is gone. For an unknown name it returns nullptr and leaves *run as it was.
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
    // The test includes start == size so that a trailing comma still yields one more, empty item
    // for ParseHexWord to judge instead of being dropped. After the last item comma equals the
    // size, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::uint16_t address = 0;
        // Duplicates are looked for among the parsed numbers, not the spellings, so the same
        // address written in upper and lower case counts as given twice. Addresses read before a
        // failure stay in the vector; ParseOptions drops the whole Options then.
        if (!ParseHexWord(text.substr(start, comma - start), address) ||
            std::find(addresses.begin(), addresses.end(), address) != addresses.end()) {
            return false;
        }
        addresses.push_back(address);
        start = comma + 1;
    }
    return true;
}

// Reads "A:B" with A strictly below B, so "5:5" is refused and a window holds at least one frame.
// Whether A falls within the run is checked in ParseOptions, once the frame count is known.
bool ParseWindow(const std::string &text, PixelDetectWindow &window) {
    const std::size_t colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), 0, 1000000, window.from) &&
           ParseInt(text.substr(colon + 1), 0, 1000000, window.to) && window.from < window.to;
}

// A rate in Hz with an optional k or M suffix: "10M", "2.5M", "400k".
bool ParseRate(const std::string &text, double &rate) {
    char *end = nullptr;
    // For an empty text end stays nullptr, and that is what makes the final test fail.
    rate = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    // One suffix letter is consumed, so "2.5M" becomes 2500000 while "1kk" fails on the second
    // letter. A bare "k" has no digits, gives 0 and falls below the lower limit of 1.
    if (end != nullptr && (*end == 'k' || *end == 'M')) {
        rate *= *end == 'k' ? 1e3 : 1e6;
        ++end;
    }
    return end != nullptr && *end == '\0' && std::isfinite(rate) && rate >= 1.0 && rate <= 1e12;
}

// The bus clocks a dump is laid out at.
bool ParseBusSpeed(const std::string &text, std::uint32_t &hz) {
    double rate = 0.0;
    // The exact comparison works because both speeds are whole numbers that a double holds
    // exactly: "400k" and "400000" both pass, "200k" does not. hz is written only for an accepted
    // speed.
    if (!ParseRate(text, rate) || (rate != 1e5 && rate != 4e5)) {
        return false;
    }
    hz = static_cast<std::uint32_t>(rate);
    return true;
}

// What a run does: the frame loop, or one of the modes that run instead.
enum Mode : unsigned {
    // Each mode is one bit, so that a row's appliesTo can hold a set of them. ParseOptions keeps a
    // single bit in its mode variable and tests it against that set.
    kFrameLoop = 1u << 0,
    kTuningView = 1u << 1,  // --defaults, --json, --plot-curves
    kReplay = 1u << 2,      // --i2ctransfer
    kReadBack = 1u << 3,    // --expect
    kCompare = 1u << 4,     // --compare
    kDecode = 1u << 5,      // --decode
    kWire = 1u << 6,        // --wire
};
// A new mode has to be added here as well, or --size, --fps and --wdr would be refused for it.
constexpr unsigned kEveryMode =
    kFrameLoop | kTuningView | kReplay | kReadBack | kCompare | kDecode | kWire;
// The bring-up steps, which run a start-up sequence and the host's first frame.
constexpr unsigned kBringUp = kReplay | kReadBack | kCompare;
// The modes that start the sensor (the tuning view stops before it).
constexpr unsigned kStarting = kFrameLoop | kReplay | kReadBack | kCompare;

// An option: what it sets, the modes it applies to and the mode it chooses.
// Given for a mode it does not apply to, it is refused.
struct OptionRow {
    const char *name;
    // This also decides how arguments are consumed: a row with a value takes the text after '=' or
    // the next argument, and a row with nullptr takes neither.
    const char *value;  // what the value is, for the error line; nullptr: a flag
    const char *range;  // the values it takes, for the error line, or ""
    unsigned appliesTo;
    // Rows that choose the same mode can be combined, as --defaults, --json and --plot-curves do;
    // rows that choose different modes exclude each other.
    unsigned chooses;  // 0: leaves the mode to the others
    // False for a bad value.
    bool (*set)(Options &options, const std::string &value);
};

// An empty name is refused because an empty path stands for an option that was not given, for
// example in the checks on --vcd and on outputs that share a file.
bool SetFile(std::string &path, const std::string &value) {
    path = value;
    return !value.empty();
}

// The setters are lambdas without captures, so they convert to plain function pointers and the
// table can be constexpr. The assignment inside a setter doubles as its result: a flag's setter
// stores true and returns it. ParseOptions uses a row's position as the index of its "given" mark,
// so rows may be reordered, but a name must appear once, since FindOption stops at the first
// match.
constexpr OptionRow kOptionTable[] = {
    {"--help", nullptr, "", kEveryMode, 0,
     [](Options &o, const std::string &) { return o.help = true; }},
    {"--size", "size", " (the driver takes up to 2048x1536, or 2304x1296)", kEveryMode, 0,
     [](Options &o, const std::string &v) {
         // sizeGiven records that the request came from the command line, which width and height
         // alone cannot tell when they equal the defaults.
         return o.sizeGiven = ParseSize(v, o.width, o.height);
     }},
    {"--fps", "frame rate", " (1 to 30)", kEveryMode, 0,
     [](Options &o, const std::string &v) { return o.fpsGiven = ParseFps(v, o.fps); }},
    {"--wdr", "WDR mode", " (none, 2to1-half or 2to1-full)", kEveryMode, 0,
     [](Options &o, const std::string &v) { return o.wdrGiven = ParseWdr(v, o.wdrMode); }},
    {"--min-fps", "frame rate", " (1 to 30)", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return ParseFps(v, o.minFps); }},
    {"--frames", "frame count", " (1 to 100000)", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return ParseInt(v, 1, 100000, o.frames); }},
    {"--scene", "scene", "", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return o.sceneGiven = ParseScene(v, o.scene); }},
    {"--target", "target", " (1 to 254)", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return ParseInt(v, 1, 254, o.target); }},
    {"--realtime", nullptr, "", kStarting, 0,
     [](Options &o, const std::string &) { return o.realtime = true; }},
    {"--trace", nullptr, "", kFrameLoop, 0,
     [](Options &o, const std::string &) { return o.trace = true; }},
    {"--script", "script file", "", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return SetFile(o.scriptPath, v); }},
    {"--pixel-detect", "frame window", " (A:B, 0 <= A < B <= 1000000)", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return ParseWindow(v, o.pixelDetect.emplace()); }},
    {"--csv", "file name", "", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return SetFile(o.csvPath, v); }},
    {"--plot", "file name", "", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return SetFile(o.plotPath, v); }},
    {"--vcd", "file name", "", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return SetFile(o.vcdPath, v); }},
    {"--bus-speed", "bus speed", " (100k or 400k)", kFrameLoop, 0,
     [](Options &o, const std::string &v) { return ParseBusSpeed(v, o.busHz); }},
    {"--vcd-fault", "fault", " (nack, short-pause, value, drop or outside, @N 0 to 1000000)",
     kFrameLoop, 0, [](Options &o, const std::string &v) { return ParseWireFault(v, o.vcdFault); }},
    {"--defaults", nullptr, "", kTuningView, kTuningView,
     [](Options &o, const std::string &) { return o.defaults = true; }},
    {"--json", "file name", "", kTuningView, kTuningView,
     [](Options &o, const std::string &v) { return SetFile(o.jsonPath, v); }},
    {"--plot-curves", "file name", "", kTuningView, kTuningView,
     [](Options &o, const std::string &v) { return SetFile(o.curvesPath, v); }},
    {"--i2ctransfer", nullptr, "", kReplay, kReplay,
     [](Options &o, const std::string &) { return o.i2ctransfer = true; }},
    {"--expect", nullptr, "", kReadBack, kReadBack,
     [](Options &o, const std::string &) { return o.expect = true; }},
    {"--compare", "file name", "", kCompare, kCompare,
     [](Options &o, const std::string &v) { return SetFile(o.comparePath, v); }},
    {"--i2c-bus", "bus number", " (0 to 255)", kReplay | kReadBack, 0,
     [](Options &o, const std::string &v) { return ParseInt(v, 0, 255, o.i2cBus); }},
    {"--sequence", "start-up sequence", "", kBringUp | kWire, 0,
     [](Options &o, const std::string &v) {
         // One call fills both the name and the function pointer; the comparison only turns the
         // returned name into success or failure.
         return (o.sequenceName = FindSequence(v, &o.sequence)) != nullptr;
     }},
    {"--start-up-only", nullptr, "", kBringUp, 0,
     [](Options &o, const std::string &) { return o.startUpOnly = true; }},
    {"--ignore", "register list", " (ADDR[,ADDR...], each once)", kCompare, 0,
     [](Options &o, const std::string &v) { return ParseAddressList(v, o.ignore); }},
    {"--decode", "file name", "", kDecode, kDecode,
     [](Options &o, const std::string &v) { return SetFile(o.decodePath, v); }},
    {"--wire", "file name", "", kWire, kWire,
     [](Options &o, const std::string &v) { return SetFile(o.wirePath, v); }},
    {"--samplerate", "sample rate", "", kWire, 0,
     [](Options &o, const std::string &v) { return ParseRate(v, o.sampleRate); }},
};

// Maps -h to the row of --help, so the two count as one option. The result points into
// kOptionTable, which is what lets ParseOptions subtract the table's start to get an index; an
// unknown name gives nullptr.
const OptionRow *FindOption(const std::string &name) {
    const std::string full = name == "-h" ? "--help" : name;
    for (const OptionRow &row : kOptionTable) {
        if (full == row.name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// The text carries @NAME@ marks where a number of the chip belongs, and the loop at the end fills
// them in. A mark used in the text without an entry in facts would be printed as it stands.
std::string UsageText() {
    std::string text = R"(Usage: ar0330-sim [OPTION]...
Run the AR0330 driver end to end on a simulated ISP host, bus and sensor: register
the callbacks, configure the modes, fetch the defaults, start the sensor, then
follow a synthetic scene with a simple auto-exposure loop, frame by frame.

Every run:
  --size WxH           requested picture size, up to 2048x1536 or 2304x1296
                         (default 1920x1080)
  --fps RATE           requested frame rate, 1 to 30 (default 30)
  --wdr MODE           none, 2to1-half or 2to1-full (default none)
  --help               show this help

The frame loop (when no option below chooses another run):
  --min-fps RATE       let the exposure loop lower the frame rate down to RATE, 1 to
                         --fps, in low light, before it raises the gain above 2x
  --frames N           frames to run, 1 to 100000 (default 60)
  --scene PROFILE      scene brightness in lux, above 0 and below 10000000, over
                         the run: const:LUX, step:FROM:TO[@FRAME] (default
                         step:100:10000, half way; FRAME 0 to 1000000), ramp:FROM:TO
  --target LEVEL       brightness the exposure loop aims at, 1 to 254 (default 118)
  --realtime           honour the pauses of the start-up sequence and of scripts
                         (also with --i2ctransfer, --expect and --compare)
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

The tuning view, instead of the frame loop (the three combine):
  --defaults           print every default the driver hands the host
  --json FILE          write the same defaults as JSON
  --plot-curves FILE.svg
                       draw the tone curves of the chosen mode

Bringing up a board, each instead of the frame loop:
  --i2ctransfer        print the start-up sequence, then the host's first frame
                         (the sync-table writes for the frame rate and the first
                         exposure), as a shell script of i2ctransfer commands for
                         a real board; the script first checks that @VERSION_REG@ reads
                         the AR0330's version, @VERSION@
  --expect             print a shell script that reads back with i2ctransfer every
                         register the start-up and the first frame leave set and
                         prints a capture (the value the driver meant in a
                         comment)
  --compare FILE       compare a capture with the registers the start-up and the
                         first frame leave set, for the request in the capture's
                         header where the options name none: exit 0 when every
                         one of them matches (registers the capture holds beyond
                         them are listed), 1 when any differs or is missing, 2
                         for a bad capture file or one taken for another request
  --sequence NAME      with --i2ctransfer, --expect, --compare or --wire: this
                         exported start-up sequence instead of the one
                         sensor_init runs, for example sensor_init_3M_1296p_mipi
  --start-up-only      with --i2ctransfer, --expect or --compare: leave out the
                         host's first frame
  --i2c-bus N          with --i2ctransfer or --expect: the bus number in the
                         commands, 0 to 255 (default 0)
  --ignore ADDR[,ADDR...]
                       with --compare: leave out these registers (a board changes
                         them by itself), each once; the report lists them

Explaining a capture, instead of the frame loop:
  --decode FILE        explain a capture or a state file: window, frame and line
                         length, integration time, gains, reset and streaming,
                         and every other register as it is

Checking a logic-analyser capture, instead of the frame loop:
  --wire FILE          check a capture of the sensor's bus, as sigrok's I2C decoder
                         prints it (sigrok-cli ... -P i2c:scl=SCL:sda=SDA -A i2c
                         --protocol-decoder-samplenum; FILE - for standard input),
                         against the start-up and the host's frames of the chosen
                         mode: exit 0 when all holds, 1 for findings, 2 for a bad
                         file
  --samplerate RATE    with --wire, which needs it: the capture's sample rate in
                         Hz, 1 to 1e12, k or M suffix allowed (10M for a dump of
                         --vcd)

An option given for a run it does not serve is refused. FILE may be "-" for
standard output; a device, a FIFO or /dev/stdout is written in place, a symlink's
target is written, and a regular file is replaced whole, keeping its mode.

Bus mapping for --i2ctransfer: the driver selects device @WRITE@, the sensor's 8-bit
write address; i2ctransfer takes the 7-bit address @DEVICE@. Each register write becomes
one 4-byte message, register address then value, most significant byte first as
the sensor expects on the wire (the driver hands its bus driver the same bytes low
byte first), and each pause a sleep, of whole seconds rounded up where sleep
takes no fractions:
  @RESET@ = 0x0001  ->  i2ctransfer -y 0 w4@@DEVICE@ @RESET_HIGH@ @RESET_LOW@ 0x00 0x01
A read-back (--expect) writes the 2-byte register address and reads 2 bytes, the
value most significant byte first:
  i2ctransfer -y 0 w2@@DEVICE@ @RESET_HIGH@ @RESET_LOW@ r2   ->  0x10 0xd8

Capture format (--expect prints it, --compare and --decode read it): one register
a line, "0xADDR 0xVALUE", four hex digits each, for example "@RESET@ 0x10D8"; blank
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
2 for bad options, sizes, modes, script or capture files (nothing is written
then), 1 when the run itself fails or an output file cannot be written (a regular
file is then left as it was).
)";
    // The chip's own numbers come from the chip model.
    struct Fact {
        // The token includes both '@' signs. The closing one keeps @RESET@ from matching the start
        // of @RESET_HIGH@, so the entries can stand in any order.
        const char *token;
        const char *format;
        unsigned value;
    };
    const Fact facts[] = {
        {"@VERSION_REG@", "0x%04X", sim::chip::kChipVersion},
        {"@VERSION@", "0x%04X", sim::chip::kChipVersionValue},
        {"@WRITE@", "0x%02X", sim::chip::kWriteAddress},
        {"@DEVICE@", "0x%02X", sim::chip::kDeviceAddress},
        {"@RESET@", "0x%04X", sim::chip::kResetRegister},
        {"@RESET_HIGH@", "0x%02x", sim::chip::kResetRegister >> 8u},
        {"@RESET_LOW@", "0x%02x", sim::chip::kResetRegister & 0xFFu},
    };
    for (const Fact &fact : facts) {
        // Eight bytes hold the longest result, "0x" with four digits and the terminating zero,
        // which takes seven.
        char value[8];
        std::snprintf(value, sizeof value, fact.format, fact.value);
        // The search goes on from the place just filled in. The inserted number holds no '@', so
        // it cannot match again and the loop ends when the last mark is gone. In "w4@@DEVICE@" the
        // first '@' belongs to the command and stays.
        for (std::size_t at = text.find(fact.token); at != std::string::npos;
             at = text.find(fact.token, at)) {
            text.replace(at, std::strlen(fact.token), value);
        }
    }
    return text;
}

// Describes the request in one line, for example "1920x1080 at 30 fps (down to 7.5), linear". The
// %g format drops trailing zeros, so a rate of 30 is not shown as 30.000000.
std::string RequestText(const Options &o) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%ux%u at %g fps", o.width, o.height,
                                     static_cast<double>(o.fps));
    // The lower rate is shown only when it really is lower: a minFps of 0 or one equal to fps adds
    // nothing. The test on length keeps a failed snprintf, which returns a negative number, from
    // moving the write position in front of the buffer.
    if (o.minFps > 0.0f && o.minFps < o.fps && length > 0) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      " (down to %g)", static_cast<double>(o.minFps));
    }
    return std::string(text) + ", " + WdrModeName(o.wdrMode);
}

// Reads argv from index 1 and returns the options, or nullopt with the reason in error. It opens
// no files: paths are only stored and compared as text.
std::optional<Options> ParseOptions(int argc, char **argv, std::string &error) {
    Options options;
    constexpr std::size_t kRows = sizeof kOptionTable / sizeof kOptionTable[0];
    bool given[kRows] = {};
    // The mode chosen so far and the first option that chose it.
    unsigned mode = kFrameLoop;
    // Stays nullptr while the frame loop is merely the default. That is how the first option that
    // chooses a mode may replace it, while a second one with another mode is a conflict.
    const char *chosenBy = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        // Splits at the first '=', so "--csv=a=b.csv" keeps "a=b.csv" as its value. With "--csv="
        // the value counts as given but empty: the next argument is not taken and SetFile refuses
        // it.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const OptionRow *row = FindOption(name);
        if (row == nullptr) {
            error = "unknown option '" + name + "' (try --help)";
            return std::nullopt;
        }
        if (row->value == nullptr && hasValue) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        }
        if (row->value != nullptr && !hasValue) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, which is what lets "-" stand for
            // a stream; the extra increment keeps the loop from reading it as an option.
            value = argv[++i];
        }
        // A reference into given, so that setting it marks the row. The mark belongs to the row
        // and not to the spelling, so -h after --help is a repeat.
        bool &seen = given[row - kOptionTable];
        if (seen) {
            error = "option " + std::string(row->name) + " is given twice";
            return std::nullopt;
        }
        seen = true;
        // Building the message needs a row->value that is not nullptr. That holds because the
        // setters of flags return true, so a new flag's setter must not fail.
        if (!row->set(options, value)) {
            error =
                "invalid " + std::string(row->value) + " '" + value + "' for " + name + row->range;
            return std::nullopt;
        }
        // "--json a --defaults" passes, as both choose the tuning view. "--json a --compare b"
        // stops here and names --json, the first option that chose a mode.
        if (row->chooses != 0 && row->chooses != mode) {
            if (chosenBy != nullptr) {
                error = std::string(chosenBy) + " and " + row->name + " cannot be combined";
                return std::nullopt;
            }
            mode = row->chooses;
            chosenBy = row->name;
        }
    }
    // Help skips the checks across options, but not those made per argument: "--help --fps 99" has
    // already failed in the loop.
    if (options.help) {
        return options;
    }
    // Every option given must serve the mode the run is in.
    for (std::size_t r = 0; r < kRows; ++r) {
        // This waits for the final mode, so "--csv f --defaults" and "--defaults --csv f" are
        // refused alike.
        if (given[r] && (kOptionTable[r].appliesTo & mode) == 0) {
            error = std::string(kOptionTable[r].name) + " does not apply to " +
                    (chosenBy != nullptr ? chosenBy : "the frame loop");
            return std::nullopt;
        }
    }
    // A rate of 0 can only mean that --samplerate was not given, since ParseRate accepts nothing
    // below 1.
    if (mode == kWire && options.sampleRate == 0.0) {
        error = "'" + options.wirePath + "': no sample rate: --wire needs --samplerate RATE";
        return std::nullopt;
    }
    // The bus clock and the fault shape the dump; without one they would go unseen.
    for (const char *dumpOnly : {"--bus-speed", "--vcd-fault"}) {
        // The result of FindOption is used without a test, so both names in this list have to
        // remain in the table under the same spelling.
        if (given[FindOption(dumpOnly) - kOptionTable] && options.vcdPath.empty()) {
            error = std::string(dumpOnly) + " needs --vcd";
            return std::nullopt;
        }
    }
    // Compared after the loop because either option may come first, and --fps may be left at its
    // default. Equal rates pass.
    if (options.minFps > options.fps) {
        error = "--min-fps must not be above --fps";
        return std::nullopt;
    }
    // What would start after the last frame would never be seen.
    const std::string frames = std::to_string(options.frames);
    // Frames count from 0: with 60 frames the last is 59, so a window from 59 passes and one from
    // 60 is refused. The end of the window is not tested against the frame count.
    if (options.pixelDetect && options.pixelDetect->from >= options.frames) {
        error = "--pixel-detect starts after the last of " + frames + " frames";
        return std::nullopt;
    }
    // Only a step scene is tested for its frame, by the same count from 0 as above.
    if (options.scene.kind == Scene::Kind::kStep && options.scene.at >= options.frames) {
        error = "--scene steps after the last of " + frames + " frames";
        return std::nullopt;
    }
    // Two outputs to one file would leave only the last.
    const std::pair<const char *, const std::string *> outputs[] = {
        {"--csv", &options.csvPath},
        {"--plot", &options.plotPath},
        {"--vcd", &options.vcdPath},
        {"--json", &options.jsonPath},
        {"--plot-curves", &options.curvesPath},
    };
    // Starting b behind a compares each pair once. Empty paths are skipped, as two outputs that
    // were not given would otherwise look like the same file; "-" given for two outputs is refused
    // like any other shared name.
    for (std::size_t a = 0; a < std::size(outputs); ++a) {
        for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
            if (!outputs[a].second->empty() && *outputs[a].second == *outputs[b].second) {
                error = std::string(outputs[a].first) + " and " + outputs[b].first +
                        " both write '" + *outputs[a].second + "'";
                return std::nullopt;
            }
        }
    }
    return options;
}

}  // namespace ar0330::simcli

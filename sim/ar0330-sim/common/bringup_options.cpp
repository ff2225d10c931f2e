// SPDX-License-Identifier: MIT
#include "bringup_options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "ar0330_chip.h"
#include "decimal.h"
#include "mode_names.h"
#include "option_values.h"
#include "sensor/image_modes.h"
#include "start_up_sequences.h"
#include "text_limits.h"

namespace ar0330::simcli {
namespace {

constexpr int kHighestBus = 255;  // /dev/i2c-0 to /dev/i2c-255

// The largest requests the driver's image modes take: the size of each that
// no other mode's covers, "2048x1536 or 2304x1296".
std::string LargestSizes() {
    std::string sizes;
    for (const ImageMode &m : kImageModes) {
        // The address test keeps a mode from covering itself. A mode is left out once another is
        // at least as large both ways: 2048x1536 and 2304x1296 both stay, since one is taller and
        // the other wider, while a 1920x1080 mode would be covered by 2304x1296.
        if (std::none_of(std::begin(kImageModes), std::end(kImageModes), [&m](const ImageMode &o) {
                return &o != &m && o.maxWidth >= m.maxWidth && o.maxHeight >= m.maxHeight;
            })) {
            sizes += (sizes.empty() ? "" : " or ") + std::to_string(m.maxWidth) + "x" +
                     std::to_string(m.maxHeight);
        }
    }
    return sizes;
}

}  // namespace

std::string FrameRates() {
    // digits10 is the number of decimal digits a float is sure to keep, 6 for an IEEE single, so
    // the help promises no more than the stored rate can hold.
    return sim::ShownNumber(kMinFps) + " to " + sim::ShownNumber(kMaxFps) + ", up to " +
           std::to_string(std::numeric_limits<float>::digits10) + " significant digits";
}

// Each reader parses straight into the request and notes whether the value was taken. The "given"
// marks let ReadCaptureFile tell a value the user named from a default, which the capture's header
// may replace. The readers keep a reference to `o`, so it must live until parsing is done.
void AddRequestOptions(CLI::App &tool, RequestOptions &o) {
    const Request &r = o.request;
    AddValue(tool, "--size", "WxH", "requested picture size", "size", "up to " + LargestSizes(),
             [&o](const std::string &v) {
                 return o.sizeGiven = ParseSize(v, o.request.width, o.request.height);
             })
        ->default_str(std::to_string(r.width) + "x" + std::to_string(r.height));
    AddValue(tool, "--fps", "RATE", "requested frame rate", "frame rate", FrameRates(),
             [&o](const std::string &v) { return o.fpsGiven = ParseFps(v, o.request.fps); })
        ->default_str(sim::ShownNumber(r.fps));
    AddValue(tool, "--wdr", "MODE", "WDR mode", "WDR mode", "none, 2to1-half or 2to1-full",
             [&o](const std::string &v) { return o.wdrGiven = ParseWdr(v, o.request.wdrMode); })
        ->default_str(WdrOptionName(r.wdrMode));
}

void AddSequenceOption(CLI::App &tool, Request &request) {
    AddValue(tool, "--sequence", "NAME",
             "this exported start-up sequence instead of the one sensor_init runs, for example "
             "sensor_init_3M_1296p_mipi",
             "start-up sequence", "", [&request](const std::string &v) {
                 // Only the name is kept in the request; the function pointer is an output the
                 // lookup asks for and is dropped here. A null result refuses the value.
                 void (*run)(void) = nullptr;
                 return (request.sequence = FindSequence(v, &run)) != nullptr;
             });
}

void AddStartUpOptions(CLI::App &tool, Request &request, bool &realtime) {
    AddFlag(tool, "--realtime", "honour the pauses of the start-up sequence", realtime);
    AddSequenceOption(tool, request);
    // The option clears a field that is otherwise left as it was, so it needs a function where
    // AddFlag would set a bool. The Throw policy has to be named here to refuse a repeated flag as
    // AddFlag does.
    tool.add_flag_function(
            "--start-up-only", [&request](std::int64_t) { request.firstFrame = false; },
            "leave out the host's first frame")
        ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void AddBusOption(CLI::App &tool, int &bus) {
    AddWhole(tool, "--i2c-bus", "N", "the bus number in the commands", bus, 0, kHighestBus);
}

// `digits` is a least width, filled with zeros: 0x1A with 4 digits gives "0x001A", and a longer
// value is not cut to fit. The buffer has room for "0x" and the eight digits of a 32-bit value.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string BusMapping() {
    using namespace sim::chip;
    // The address is split high byte first, as I2cTransferWrites does it: 0x301A becomes "0x30
    // 0x1a", nine characters and the terminator.
    char reset[16];  // the register address as i2ctransfer's bytes
    std::snprintf(reset, sizeof reset, "0x%02x 0x%02x", kResetRegister >> 8u,
                  kResetRegister & 0xFFu);
    const std::string device = Hex(kDeviceAddress, 2);
    // An 8-bit write address is the 7-bit one shifted left with a zero in the low bit, so 0x20 on
    // the driver's side is 0x10 to i2ctransfer. The two leading spaces of the example lines
    // survive the help's wrapping and set them off.
    return "Bus mapping: the driver selects device " + Hex(kWriteAddress, 2) +
           ", the sensor's 8-bit write address; i2ctransfer takes the 7-bit address " + device +
           ". Each register write becomes one 4-byte message, register address then value, most "
           "significant byte first as the sensor expects on the wire, and each pause a sleep (of "
           "whole seconds, rounded up, where sleep takes no fractions):\n  " +
           Hex(kResetRegister, 4) + " = 0x0001  ->  i2ctransfer -y 0 w4@" + device + " " + reset +
           " 0x00 0x01\nA read-back writes the 2-byte register address and reads 2 bytes, most "
           "significant first:\n  i2ctransfer -y 0 w2@" +
           device + " " + reset + " r2  ->  0x10 0xd8";
}

std::string CaptureFormat() {
    // The line limit and the example's register come from the constants, but the rest is plain
    // text, which has to be changed by hand together with the format.
    return "Capture format (readback prints it, compare and decode read it, the simulated "
           "bus's state file is one): one register a line, \"0xADDR 0xVALUE\", for example \"" +
           Hex(sim::chip::kResetRegister, 4) +
           " 0x10D8\", each a hex number up to 0xFFFF (\"0x\" optional, either case, any number "
           "of digits; written with four), at most " +
           std::to_string(sim::kLongestLine) +
           " bytes a line; blank lines and text behind '#' are ignored, "
           "except the header lines \"# size: WxH\", \"# frame rate: RATE fps\", \"# WDR mode: "
           "MODE\", \"# sequence: NAME\" and \"# first frame: yes|no\" before the first "
           "register, which name the request it was taken for.";
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "bringup_options.h"

#include "option_values.h"
#include "start_up_sequences.h"

namespace ar0330::simcli {

// The handler holds `o` by reference, so the options must outlive every parse that can call it.
void AddSequenceOption(CommandLine &line, Options &o) {
    line.Value("--sequence", "start-up sequence", "", [&o](const std::string &v) {
        // Only the lookup's success matters here: the function address is dropped, and RunStartUp
        // finds it again from the stored name.
        void (*run)(void) = nullptr;
        // An unknown name stores null and returns false; RunStartUp takes a null sequence as the
        // cue to run pfn_sensor_init instead.
        return (o.request.sequence = FindSequence(v, &run)) != nullptr;
    });
}

void AddBringUpOptions(CommandLine &line, Options &o, bool withBus) {
    // StartedSensor::Start hands this to the simulated bus before the start-up runs.
    line.Flag("--realtime", [&o] { o.realtime = true; });
    AddSequenceOption(line, o);
    // With this cleared, StartedSensor::Start skips RunFirstFrame, so the first-frame script steps
    // stay empty and compare expects the start-up's registers alone.
    line.Flag("--start-up-only", [&o] { o.request.firstFrame = false; });
    if (withBus) {
        line.Value("--i2c-bus", "bus number", " (0 to 255)",
                   [&o](const std::string &v) { return ParseInt(v, 0, 255, o.i2cBus); });
    }
}

// Keep this in step with the options AddBringUpOptions registers; the bus option has its own text
// because it is registered only when withBus is set.
const char kBringUpUsage[] = R"(  --realtime           honour the pauses of the start-up sequence
  --sequence NAME      this exported start-up sequence instead of the one
                         sensor_init runs, for example sensor_init_3M_1296p_mipi
  --start-up-only      leave out the host's first frame
)";

const char kBusUsage[] =
    R"(  --i2c-bus N          the bus number in the commands, 0 to 255 (default 0)
)";

// In "w4@@DEVICE@" the first @ is i2ctransfer's own separator before the address and the rest is
// the placeholder. The 7-bit address is the 8-bit one shifted right by one, so 0x20 would become
// 0x10.
const char kBusMappingUsage[] =
    R"(Bus mapping: the driver selects device @WRITE@, the sensor's 8-bit write address;
i2ctransfer takes the 7-bit address @DEVICE@. Each register write becomes one
4-byte message, register address then value, most significant byte first as the
sensor expects on the wire (the driver hands its bus driver the same bytes low
byte first), and each pause a sleep, of whole seconds rounded up where sleep
takes no fractions:
  @RESET@ = 0x0001  ->  i2ctransfer -y 0 w4@@DEVICE@ @RESET_HIGH@ @RESET_LOW@ 0x00 0x01
A read-back (readback) writes the 2-byte register address and reads 2 bytes,
the value most significant byte first:
  i2ctransfer -y 0 w2@@DEVICE@ @RESET_HIGH@ @RESET_LOW@ r2   ->  0x10 0xd8
)";

// RunCompare applies the header lines to its options before it starts the driver, and refuses a
// capture that holds no register line.
const char kCaptureFormatUsage[] =
    R"(Capture format (readback prints it, compare and decode read it, the simulated
bus's state file is one): one register a line, "0xADDR 0xVALUE", for example
"@RESET@ 0x10D8", each a hex number up to 0xFFFF ("0x" optional, either case, any
number of digits; written with four), at most 4096 bytes a line; blank lines
and text behind '#' are ignored, except the header lines "# size: WxH",
"# frame rate: RATE fps", "# WDR mode: MODE", "# sequence: NAME" and
"# first frame: yes|no" before the first register, which name the request it
was taken for.
)";

}  // namespace ar0330::simcli

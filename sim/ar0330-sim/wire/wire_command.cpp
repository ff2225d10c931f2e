// SPDX-License-Identifier: MIT
// ar0330-sim wire: the command line of the check of a logic-analyser capture.
#include <string>

#include "bringup_options.h"
#include "command_line.h"
#include "exit_status.h"
#include "option_values.h"
#include "request_options.h"
#include "tools.h"
#include "wire_report.h"

namespace ar0330::simcli {
namespace {

std::string Usage() {
    return std::string(R"(Usage: ar0330-sim wire --samplerate RATE [OPTION]... FILE
Check a capture of the sensor's bus, as sigrok's I2C decoder prints it
(sigrok-cli ... -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum;
FILE - for standard input), against the start-up and the host's frames of the
chosen mode.

  --samplerate RATE    the capture's sample rate in Hz, 1 to 1e12, k or M suffix
                         allowed (10M for a dump of run --vcd); needed
)") + kRequestUsage +
           R"(  --sequence NAME      this exported start-up sequence instead of the one
                         sensor_init runs, for example sensor_init_3M_1296p_mipi

Exit status: 0 when all holds, 1 for findings, 2 for bad options or a bad file.
)";
}

}  // namespace

int WireCommand(int argc, char **argv, int first) {
    Options o;
    CommandLine line("wire", Usage());
    line.Value("--samplerate", "sample rate", "",
               [&o](const std::string &v) { return ParseRate(v, o.sampleRate); });
    AddRequestOptions(line, o);
    AddSequenceOption(line, o);
    line.File("file name", o.wirePath);
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    if (o.wirePath.empty()) {
        return UsageError("wire needs a capture FILE (try --help)");
    }
    if (o.sampleRate == 0.0) {
        return UsageError("'" + o.wirePath + "': no sample rate: wire needs --samplerate RATE");
    }
    return RunWire(o);
}

}  // namespace ar0330::simcli

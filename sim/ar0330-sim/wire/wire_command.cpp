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
    return std::string(R"(Usage: ar0330-sim wire [OPTION]... FILE
Check a capture of the sensor's bus against the start-up and the host's frames
of the chosen mode. FILE is a saved capture (a sigrok session file .sr, a
VCD, or a Saleae export of the digital channels as CSV), which the installed
sigrok-cli decodes with its I2C decoder, or that decoder's output already
(sigrok-cli ... -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum;
FILE - for standard input).

  --samplerate RATE    the capture's sample rate in Hz, 1 to 1e12, k or M suffix
                         allowed (10M for a dump of run --vcd); needed for
                         decoder output, taken from a saved capture (where it
                         differs from this, refused)
  --scl NAME, --sda NAME
                       the channels of a saved capture that carry the bus
                         (default SCL and SDA, else D0 and D1); of a Saleae
                         export, a column's header or its number from 0
  --downsample N       decode a VCD or a Saleae export at its rate divided by
                         N (1 for its own rate); by default by the factor its
                         edges allow where that is 10 or more
  --live               findings as they come, each with its time; on a
                         terminal a status line; the summary at the end of the
                         input or on SIGINT or SIGTERM
  --csv FILE           the capture's frames as a table (not with --live)
  --plot FILE          the capture's frames drawn as SVG (not with --live)
)") + kRequestUsage +
           R"(  --sequence NAME      this exported start-up sequence instead of the one
                         sensor_init runs, for example sensor_init_3M_1296p_mipi

Exit status: 0 when all holds, 1 for findings, 2 for bad options, a bad file or
a decoder that failed.
)";
}

// Any name but the empty one: which names a capture can carry is for its kind to say.
bool ChannelName(const std::string &value, std::string &name) {
    if (value.empty()) {
        return false;
    }
    name = value;
    return true;
}

}  // namespace

int WireCommand(int argc, char **argv, int first) {
    Options o;
    WireRequest w;
    CommandLine line("wire", Usage());
    line.Value("--samplerate", "sample rate", " (1 to 1e12 Hz, k or M suffix)",
               [&o](const std::string &v) { return ParseRate(v, o.sampleRate); });
    line.Value("--scl", "channel name", " (a channel of the capture)",
               [&w](const std::string &v) { return ChannelName(v, w.scl); });
    line.Value("--sda", "channel name", " (a channel of the capture)",
               [&w](const std::string &v) { return ChannelName(v, w.sda); });
    line.Value("--downsample", "factor", " (a whole number, 1 to 1000000000; 1 for none)",
               [&w](const std::string &v) { return ParseInt(v, 1, 1000000000, w.downsample); });
    line.Flag("--live", [&w] { w.live = true; });
    line.Value("--csv", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.csvPath); });
    line.Value("--plot", "file name", "",
               [&o](const std::string &v) { return ParseFileName(v, o.plotPath); });
    AddRequestOptions(line, o);
    AddSequenceOption(line, o);
    line.File("file name", o.wirePath);
    if (const auto code = line.Parse(argc, argv, first)) {
        return *code;
    }
    if (o.wirePath.empty()) {
        return UsageError("wire needs a capture FILE (try --help)");
    }
    return RunWire(o, w);
}

}  // namespace ar0330::simcli

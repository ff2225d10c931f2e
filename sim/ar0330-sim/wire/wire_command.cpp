// SPDX-License-Identifier: MIT
// ar0330-sim wire: the command line of the check of a logic-analyser capture.
#include <memory>
#include <string>

#include "bringup_options.h"
#include "option_values.h"
#include "wire_report.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {

// Registers the "wire" subcommand on a CLI11 app and binds its options to one WireOptions object.
// Nothing is checked against the driver here: parsing fills the object, then the subcommand's
// callback hands it to RunWire and stores the result in the caller's status.
constexpr char kAbout[] =
    "A logic-analyser capture of the bus checked against the driver. It checks the capture "
    "against the start-up and the host's frames of the chosen mode. FILE is a saved capture (a "
    "sigrok session file .sr, a VCD, or a Saleae export of the digital channels as CSV), which the "
    "installed sigrok-cli decodes with its I2C decoder, or that decoder's output already "
    "(sigrok-cli ... -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum).";

void AddWireTool(CLI::App &app, int &status) {
    // Shared because this function returns before the command line is parsed: the lambdas below
    // hold copies of the pointer, so the fields they write to outlive this call.
    const auto o = std::make_shared<WireOptions>();
    CLI::App *wire =
        app.add_subcommand("wire", kAbout)
            ->footer(
                "Exit status: 0 when all holds, 1 for findings, 2 for bad options, a bad file or a "
                "decoder that failed.");
    AddFile(*wire, "FILE", "the capture, \"-\" for standard input", o->path)->required();
    AddValue(*wire, "--samplerate", "RATE",
             "the capture's sample rate in Hz, k, M or G suffix allowed in either case, as "
             "sigrok-cli takes them (10M for a dump of run --vcd); needed for decoder output, "
             "taken from a saved capture (where it differs from this, refused)",
             "sample rate", "1 to 1e12 Hz, k, M or G suffix",
             [o](const std::string &v) { return ParseRate(v, o->sampleRate); });
    // Any name but the empty one: which names a capture can carry is for its
    // kind to say.
    const struct {
        // The line and fallback names only go into the help text below; a name the user gives is
        // stored through the channel pointer.
        const char *option, *line, *fallback;
        std::string *channel;
    } channels[] = {{"--scl", "SCL", "D0", &o->scl}, {"--sda", "SDA", "D1", &o->sda}};
    for (const auto &c : channels) {
        // The lambda copies the channel pointer out of the table entry, since the table is gone by
        // the time parsing calls it. The pointer leads into the shared options, which the final
        // callback keeps alive.
        AddValue(*wire, c.option, "NAME",
                 std::string("the channel of a saved capture that carries ") + c.line +
                     " (default " + c.line + ", else " + c.fallback +
                     "); of a Saleae export, a column's header or its number from 0",
                 "channel name", "a channel of the capture",
                 [channel = c.channel](const std::string &v) {
                     *channel = v;
                     return !v.empty();
                 });
    }
    AddWhole(*wire, "--downsample", "N",
             "decode a VCD or a Saleae export at its rate divided by N (1 for its own rate); by "
             "default by the factor its edges allow where that is 10 or more",
             o->downsample, 1, kLargestDownsample);
    // Kept in a variable so that both file options below can exclude it: --live together with
    // --csv or --plot is a parse error, in whichever order they come.
    CLI::Option *live = AddFlag(*wire, "--live",
                                "findings as they come, each with its time; on a terminal a "
                                "status line; the summary at the end of the input or on SIGINT "
                                "or SIGTERM",
                                o->live);
    // Tables and charts keep every frame of the capture, which --live does not.
    AddFile(*wire, "--csv", "the capture's frames as a table", o->csvPath)->excludes(live);
    AddFile(*wire, "--plot", "the capture's frames drawn as SVG", o->plotPath)->excludes(live);
    AddRequestOptions(*wire, o->request);
    AddSequenceOption(*wire, o->request.request);
    // The callback runs once parsing has succeeded. It holds status by reference, so the caller's
    // variable must still exist when the app parses.
    wire->callback([o, &status] { status = RunWire(*o); });
}

}  // namespace ar0330::simcli

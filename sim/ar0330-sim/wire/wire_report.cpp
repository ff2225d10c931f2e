// SPDX-License-Identifier: MIT
#include "wire_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "ar0330_chip.h"
#include "driver_harness.h"
#include "mode_names.h"
#include "readback.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "wire_check.h"
#include "wire_decoder.h"
#include "wire_frames.h"
#include "wire_input.h"
#include "wire_live.h"
#include "write_tally.h"

namespace ar0330::simcli {
namespace {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Runs the driver's start-up of the chosen mode on the simulated bus and
// takes what it wrote, and what the host's frames may write, from it.
int Expect(const Options &o, DriverHarness &harness, WireExpectation &expected) {
    // Standard output carries the report alone: the driver's lines go to
    // standard error. The chart and the table are checked before anything runs.
    HarnessSettings settings;
    settings.driverLinesToStandardError = true;
    int code = harness.Configure(o, settings);
    if (code != kExitOk) {
        return code;
    }
    const HostSide &host = harness.host();
    const std::size_t from = sim::bus().LogSize();
    expected.startup = RunStartUp(o);
    code = harness.ReleaseIfWritesTook(from, "the start-up");
    if (code != kExitOk) {
        return code;
    }
    SnsRegsInfo table{};
    if (sim::host().Sensor()->pfn_cmos_get_sns_regs_info(&table) == 0) {
        for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
            expected.syncRegisters.push_back(
                static_cast<std::uint16_t>(table.astEntries[i].u32Register));
        }
    }
    expected.device = sim::chip::kDeviceAddress;
    expected.frameLengthRegister = sim::chip::kFrameLengthLines;
    expected.integrationRegister = sim::chip::kCoarseIntegrationTime;
    expected.analogGainRegister = sim::chip::kAnalogGain;
    expected.lineRate = host.LineRate();
    expected.baseFrameLines = host.aeDefault.u32BaseFrameLines;
    expected.integrationMargin = host.aeDefault.u32FrameLines - host.aeDefault.u32IntTimeMax;
    return harness.Stop();
}

// The title of the chart: the capture and the mode it is checked against.
std::string ChartTitle(const Options &o) {
    return "AR0330 bus capture " + o.wirePath + ", image mode " +
           std::to_string(static_cast<unsigned>(gu8SensorImageMode)) + " (" +
           ImageModeName(gu8SensorImageMode) + "), " +
           (o.request.sequence != nullptr ? o.request.sequence : WdrModeName(o.request.wdrMode));
}

// What the report's first line says the capture is checked against.
std::string Against(const Options &o) {
    return "against image mode " + std::to_string(static_cast<unsigned>(gu8SensorImageMode)) +
           " (" + ImageModeName(gu8SensorImageMode) + "), " +
           (o.request.sequence != nullptr ? o.request.sequence : WdrModeName(o.request.wdrMode));
}

int Live(const Options &o, const WireExpectation &expected, WireInput &input) {
    LiveStreams streams;
    streams.header = "AR0330 bus capture '" + o.wirePath + "' live at " +
                     RateText(input.SampleRate()) + ", " + Against(o) + "\n";
    if (input.CutAtStart() >= 0) {
        streams.header += CutAtStartNote(input.CutAtStart());
    }
    streams.in = input.Stream();
    streams.name = input.Name();
    streams.channelHint = input.ChannelHint();
    streams.out = stdout;
    streams.status = stderr;
    streams.statusIsTerminal = isatty(STDERR_FILENO) == 1;
    bool stopped = false;
    streams.stopped = &stopped;
    std::string error;
    const int code = CheckLive(expected, input.SampleRate(), streams, error);
    if (code == kExitBadArguments) {
        return ReportError(code, error);
    }
    // A decoder of our own stopped with the check is no failure of it.
    const int decoder = stopped ? kExitOk : input.Finish();
    return decoder != kExitOk ? decoder : code;
}

}  // namespace

int RunWire(const Options &o, const WireRequest &w) {
    if (w.live && !o.Outputs().empty()) {
        return UsageError(
            "--plot and --csv keep every frame of the capture: not with --live, whose memory "
            "stays flat");
    }
    WireInput input;
    int code = input.Open(o.wirePath, w.scl, w.sda, o.sampleRate);
    if (code != kExitOk) {
        return code;
    }
    DriverHarness harness;
    WireExpectation expected;
    code = Expect(o, harness, expected);
    if (code != kExitOk) {
        return code;
    }
    code = input.Start();
    if (code != kExitOk) {
        return code;
    }
    if (w.live) {
        return Live(o, expected, input);
    }

    // Findings wait in a scratch file until the whole capture has read well.
    File findings(std::tmpfile());
    if (!findings) {
        return ReportError(kExitFailed, std::string("no scratch file: ") + std::strerror(errno));
    }
    const double rate = input.SampleRate();
    WireCheck check(expected, rate, findings.get());
    WireFrames frames;
    if (!o.Outputs().empty()) {
        check.RecordFrames(&frames);
    }
    WireReader reader(input.Name(),
                      [&check](const WireTransfer &transfer) { check.Take(transfer); });
    reader.SetChannelHint(input.ChannelHint());
    if (!reader.ReadAll(input.Stream())) {
        // Where the decoder's output ended early, the decoder is to blame.
        const int decoder = std::feof(input.Stream()) != 0 ? input.Finish() : kExitOk;
        return decoder != kExitOk ? decoder : ReportError(kExitBadArguments, reader.Error());
    }
    code = input.Finish();
    if (code != kExitOk) {
        return code;
    }
    if (reader.Resolution().TooCoarse()) {
        return ReportError(kExitBadArguments,
                           input.Name() + ": " + reader.Resolution().Refusal(rate));
    }
    check.SetEmptyStarts(reader.EmptyStarts());
    check.Finish();

    std::string error;
    if ((!o.csvPath.empty() && !harness.Write(o.csvPath, WireCsvText(frames), error)) ||
        (!o.plotPath.empty() &&
         !harness.Write(o.plotPath, WirePlotSvg(frames, ChartTitle(o)), error))) {
        return ReportError(kExitFailed, error);
    }

    // The driver's lines went to standard error, and the harness's stop gave
    // standard output back: it carries the report alone, or goes to standard
    // error where an output takes standard output.
    const std::vector<NamedFile> outputs = o.Outputs();
    const bool outputTakesStdout = std::any_of(outputs.begin(), outputs.end(),
                                               [](const NamedFile &f) { return f.path == "-"; });
    std::FILE *out = outputTakesStdout ? stderr : stdout;
    std::fprintf(out, "AR0330 bus capture '%s' at %s: %zu lines, %zu transfers, %s\n",
                 o.wirePath.c_str(), RateText(rate).c_str(), reader.Lines(), reader.Transfers(),
                 Against(o).c_str());
    if (input.CutAtStart() >= 0) {
        std::fputs(CutAtStartNote(input.CutAtStart()).c_str(), out);
    }
    if (reader.CutAtEnd() != nullptr) {
        std::fputs(CutAtEndNote(*reader.CutAtEnd(), rate).c_str(), out);
    }
    std::fflush(findings.get());
    std::rewind(findings.get());
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, findings.get())) > 0;) {
        std::fwrite(buffer, 1, n, out);
    }
    check.PrintSummary(out);
    return harness.Finish(check.Findings() == 0 ? kExitOk : kExitFailed);
}

}  // namespace ar0330::simcli

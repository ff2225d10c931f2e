// SPDX-License-Identifier: MIT
#include "wire_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ar0330/ar0330.h"
#include "ar0330_chip.h"
#include "driver_harness.h"
#include "mode_names.h"
#include "readback.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "wire_check.h"
#include "wire_decoder.h"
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
    // standard error.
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

}  // namespace

int RunWire(const Options &o) {
    std::string error;
    File in(o.wirePath == "-" ? nullptr : std::fopen(o.wirePath.c_str(), "r"));
    if (o.wirePath != "-" && !in) {
        return ReportError(kExitBadArguments,
                           "cannot read '" + o.wirePath + "': " + std::strerror(errno));
    }
    DriverHarness harness;
    WireExpectation expected;
    int code = Expect(o, harness, expected);
    if (code != kExitOk) {
        return code;
    }

    // Findings wait in a scratch file until the whole capture has read well.
    File findings(std::tmpfile());
    if (!findings) {
        return ReportError(kExitFailed, std::string("no scratch file: ") + std::strerror(errno));
    }
    WireCheck check(expected, o.sampleRate, findings.get());
    WireReader reader(o.wirePath == "-" ? "standard input" : o.wirePath,
                      [&check](const WireTransfer &transfer) { check.Take(transfer); });
    if (!reader.ReadAll(in ? in.get() : stdin)) {
        return ReportError(kExitBadArguments, reader.Error());
    }
    check.Finish();

    // The driver's lines went to standard error, and the harness's stop gave
    // standard output back: it carries the report alone.
    std::FILE *out = stdout;
    const bool mega = o.sampleRate >= 1e6;
    std::fprintf(
        out,
        "AR0330 bus capture '%s' at %g %s: %zu lines, %zu transfers, against image mode "
        "%u (%s), %s\n",
        o.wirePath.c_str(), o.sampleRate / (mega ? 1e6 : 1e3), mega ? "MHz" : "kHz", reader.Lines(),
        reader.Transfers(), static_cast<unsigned>(gu8SensorImageMode),
        ImageModeName(gu8SensorImageMode),
        o.request.sequence != nullptr ? o.request.sequence : WdrModeName(o.request.wdrMode));
    std::fflush(findings.get());
    std::rewind(findings.get());
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, findings.get())) > 0;) {
        std::fwrite(buffer, 1, n, out);
    }
    check.PrintSummary(out);
    std::fflush(out);
    return harness.Finish(check.Findings() == 0 ? kExitOk : kExitFailed);
}

}  // namespace ar0330::simcli

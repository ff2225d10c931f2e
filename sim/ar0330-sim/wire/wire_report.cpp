// SPDX-License-Identifier: MIT
#include "wire_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver_harness.h"
#include "mode_names.h"
#include "same_file.h"
#include "wire_check.h"
#include "wire_decoder.h"
#include "wire_frames.h"
#include "wire_input.h"
#include "wire_live.h"

namespace ar0330::simcli {
namespace {

// What the driver's start-up of the chosen mode wrote, and what the host's
// frames may write, as the check expects them.
WireExpectation Expected(const Request &request, Run &run,
                         const std::vector<std::uint16_t> &syncRegisters) {
    const HostSide &host = run.host();
    WireExpectation expected;
    expected.wdr = host.Wdr();
    expected.mode = host.ImageModeText();
    // An empty sequence stands for a request that names none. Candidates later fills it in where
    // it finds a match.
    expected.sequence = request.sequence != nullptr ? request.sequence : "";
    expected.picture = PictureText(request);
    expected.startup = run.startUp();
    expected.syncRegisters = syncRegisters;
    expected.lineRate = host.LineRate();
    expected.baseFrameLines = host.aeDefault.u32BaseFrameLines;
    expected.integrationMargin = host.IntegrationMargin();
    return expected;
}

// The start-up of every named sequence, and the name of the request's own
// among them where it names none.
std::vector<WireExpectation> Candidates(const Request &request, WireExpectation &asked,
                                        unsigned imageMode) {
    std::vector<WireExpectation> candidates;
    std::vector<std::uint16_t> syncRegisters;
    // The first callback leaves the sync registers in a variable that the second one reads, so
    // each candidate carries the registers stored last.
    RunEachSequence(
        request, [&](Run &run) { syncRegisters = run.SyncRegisters(); },
        [&](const Request &r, Run &run) {
            candidates.push_back(Expected(r, run, syncRegisters));
            // Only an empty name is filled, so the first match wins and a sequence the request
            // names is kept. A match needs the same image mode and an identical start-up; without
            // one the name stays empty.
            if (asked.sequence.empty() && run.host().imageMode == imageMode &&
                run.startUp() == asked.startup) {
                asked.sequence = r.sequence;
            }
        });
    return candidates;
}

// The check of the capture against the run's start-up, after the stop: the
// findings wait in a scratch file until the whole capture has read well.
int Check(const WireOptions &o, WireInput &input, WireExpectation expected, Run &run) {
    // This may write the sequence's name into `expected`, so it has to come before either check is
    // built from it. Both checks get a pointer to this list, which therefore has to live until
    // they are done.
    const std::vector<WireExpectation> candidates =
        Candidates(o.request.request, expected, run.host().imageMode);
    const RequestOptions &r = o.request;
    const bool modeGiven = r.sizeGiven || r.fpsGiven || r.wdrGiven || r.request.sequence != nullptr;
    // The mode a capture is checked against: the image mode, and the
    // start-up sequence where one is named, else the WDR mode.
    if (modeGiven) {
        // The request's own sequence decides here, not `expected.sequence`, which Candidates may
        // have filled in for a request that named none.
        expected.mode +=
            ", " + std::string(r.request.sequence != nullptr ? r.request.sequence
                                                             : WdrModeName(run.host().wdrMode));
    }
    // Taken after the mode text has been completed, so the report's first line names the sequence
    // or WDR mode as well.
    const std::string against = modeGiven ? expected.mode : "the start-up it holds";
    if (const int code = input.Start(); code != kExitOk) {
        return run.Failed(code);
    }
    const double rate = input.SampleRate();
    if (o.live) {
        LiveStreams streams;
        // CheckLive prints this before it reads the first line. A negative CutAtStart() adds no
        // note.
        streams.header = "AR0330 bus capture '" + o.path + "' live at " + RateText(rate) +
                         ", against " + against + "\n" +
                         (input.CutAtStart() >= 0 ? CutAtStartNote(input.CutAtStart()) : "");
        streams.in = input.Stream();
        streams.name = input.Name();
        streams.channelHint = input.ChannelHint();
        streams.out = stdout;
        streams.status = stderr;
        // With standard error sent to a file or a pipe, CheckLive writes no status line and so no
        // control sequences there.
        streams.statusIsTerminal = isatty(STDERR_FILENO) == 1;
        bool stopped = false;
        streams.stopped = &stopped;
        std::string error;
        const int code = CheckLive(expected, rate, streams, error, &candidates, modeGiven);
        // CheckLive returns a plain 0, 1 or 2, which is compared with the exit constants here and
        // passed on as one below, so the two sets of values must agree.
        if (code == kExitBadArguments) {
            return run.Failed(ReportError(code, error));
        }
        // A decoder of our own stopped with the check is no failure of it.
        const int decoder = stopped ? kExitOk : input.Finish();
        // A decoder that failed outranks the check's result: findings from its output are no
        // verdict.
        return run.Failed(decoder != kExitOk ? decoder : code);
    }
    // Declared ahead of the check, which writes through the bare pointer, so that the file is
    // closed only after the check is gone.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> findings(std::tmpfile(), &std::fclose);
    if (!findings) {
        return run.Failed(kExitFailed, std::string("no scratch file: ") + std::strerror(errno));
    }
    WireCheck check(expected, rate, findings.get());
    check.SetCandidates(&candidates, modeGiven);
    WireFrames frames;
    // Frames are recorded only for a table or a chart, and recording has to be set up before the
    // first transfer is read.
    if (!o.csvPath.empty() || !o.plotPath.empty()) {
        check.RecordFrames(&frames);
    }
    WireReader reader(input.Name(),
                      [&check](const WireTransfer &transfer) { check.Take(transfer); });
    reader.SetChannelHint(input.ChannelHint());
    // Runs the whole capture through the check: the reader hands over each transfer by the
    // callback above.
    if (!reader.ReadAll(input.Stream())) {
        // Where the decoder's output ended early, the decoder is to blame.
        const int decoder = std::feof(input.Stream()) != 0 ? input.Finish() : kExitOk;
        return decoder != kExitOk ? run.Failed(decoder)
                                  : run.Failed(kExitBadArguments, reader.Error());
    }
    // Nothing has been printed yet, so a decoder that fails at its end leaves no report behind,
    // only the error.
    if (const int code = input.Finish(); code != kExitOk) {
        return run.Failed(code);
    }
    // Asked once, after the last transfer. The live check asks from the first kMeasuredTransfers
    // on, since it prints as it goes.
    if (reader.Resolution().TooCoarse()) {
        return run.Failed(kExitBadArguments,
                          input.Name() + ": " + reader.Resolution().Refusal(rate));
    }
    check.Finish();

    std::string error;
    // An empty path skips its file, and a table that cannot be written stops the chart too. Both
    // are written before the report begins, so a failed write is not preceded by a verdict.
    if ((!o.csvPath.empty() && !run.Write(o.csvPath, WireCsvText(frames), error)) ||
        (!o.plotPath.empty() &&
         !run.Write(o.plotPath,
                    WirePlotSvg(frames, "AR0330 bus capture " + o.path + ", " +
                                            check.Checked().mode + ", " + check.Checked().picture),
                    error))) {
        return run.Failed(kExitFailed, error);
    }
    std::FILE *out = run.out();
    std::fprintf(out, "AR0330 bus capture '%s' at %s: %zu lines, %zu transfers, against %s\n",
                 o.path.c_str(), RateText(rate).c_str(), reader.Lines(), reader.Transfers(),
                 against.c_str());
    std::fputs(check.ModeLine().c_str(), out);
    if (input.CutAtStart() >= 0) {
        std::fputs(CutAtStartNote(input.CutAtStart()).c_str(), out);
    }
    if (reader.CutAtEnd() != nullptr) {
        std::fputs(CutAtEndNote(*reader.CutAtEnd(), rate).c_str(), out);
    }
    if (!run.startUpNote().empty()) {
        std::fprintf(out, "note: %s\n", run.startUpNote().c_str());
    }
    // The scratch file was written and is now read through the same stream, which C allows only
    // with a flush or a repositioning in between.
    std::fflush(findings.get());
    std::rewind(findings.get());
    char buffer[4096];
    // Copies what was read, not the whole buffer: 5000 bytes of findings go out as 4096 and then
    // 904. A read of 0 ends the loop, at once where there are no findings.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, findings.get())) > 0;) {
        std::fwrite(buffer, 1, n, out);
    }
    check.PrintSummary(out, reader.EmptyStarts());
    return check.Findings() == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int RunWire(const WireOptions &o) {
    const std::vector<NamedFile> inputs = {{"the capture", o.path}};
    // Checked before the capture is opened, so a refused command line touches no input.
    if (std::string error; !NotOwnOutput(inputs, error)) {
        return UsageError(error);
    }
    WireInput input;
    int code = input.Open(o.path, o.scl, o.sda, o.sampleRate, o.downsample);
    // There is no Run yet to report through, so Open's code is returned as it is.
    if (code != kExitOk) {
        return code;
    }
    // Standard output carries the report alone: the driver's lines go to
    // standard error. A start-up that went wrong gives no verdict.
    RunPlan plan;
    plan.request = o.request.request;
    plan.outputs = Named({{"--csv", o.csvPath}, {"--plot", o.plotPath}});
    plan.inputs = inputs;
    plan.start = Start::kStartUp;
    plan.failedReference = kExitBadArguments;
    plan.driverLinesToStandardError = true;
    // Shared by the two callbacks below: the first fills it and the second puts it into the
    // expectation. Both hold it by reference, so it has to outlast the RunTool call.
    std::vector<std::uint16_t> syncRegisters;
    return RunTool(
        plan,
        [&syncRegisters](Run &run) {
            syncRegisters = run.SyncRegisters();
            return kExitOk;
        },
        [&](Run &run) {
            return Check(o, input, Expected(o.request.request, run, syncRegisters), run);
        });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "camera_session.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "driver_harness.h"
#include "exposure_chart.h"
#include "exposure_model.h"
#include "frame_csv.h"
#include "frame_cycle.h"
#include "frame_table.h"
#include "mode_names.h"
#include "output_file.h"
#include "script_file.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "vcd_writer.h"
#include "write_tally.h"

namespace ar0330::simcli {
namespace {

// Runs one simulated camera session through to its exit status. The script file is read first;
// then the driver is configured and started, the script runs, and frames are taken in a loop where
// the brightness of one frame decides the exposure of the next. An observer on the simulated bus,
// set before the sensor starts, feeds the write tally, the trace and the record for the bus dump.
// Output files are written after the driver has been stopped. A failed bus write does not end the
// loop, but it makes the final status a failure.
std::string DescribeOperation(const sim::Operation &op, int hostFd) {
    char text[160];
    // The fd >= 0 test keeps an operation without a descriptor from counting as the host's when
    // hostFd is negative too.
    const char *who = op.fd >= 0 && op.fd == hostFd ? "host  " : "driver";
    switch (op.op) {
        case sim::Op::kOpen:
            std::snprintf(text, sizeof text, "bus: open %s flags 0x%x -> %ld", op.path.c_str(),
                          static_cast<unsigned>(op.flags), op.result);
            break;
        case sim::Op::kIoctl:
            std::snprintf(text, sizeof text, "bus: %s ioctl fd %d 0x%04lX arg 0x%lX -> %ld", who,
                          op.fd, op.request, op.argument, op.result);
            break;
        case sim::Op::kWrite: {
            std::string bytes;
            char item[8];
            for (std::uint8_t b : op.bytes) {
                // The separator is empty for the first byte only, so 0x20 and 0x01 come out as "20
                // 01". A long list is cut by the snprintf into text below, not overrun.
                std::snprintf(item, sizeof item, "%s%02X", bytes.empty() ? "" : " ", b);
                bytes += item;
            }
            std::snprintf(text, sizeof text, "bus: %s write fd %d [%s] -> %ld", who, op.fd,
                          bytes.c_str(), op.result);
            break;
        }
        case sim::Op::kClose:
            std::snprintf(text, sizeof text, "bus: %s close fd %d -> %ld", who, op.fd, op.result);
            break;
        case sim::Op::kPause:
            std::snprintf(text, sizeof text, "bus: pause %llu s %llu ns",
                          static_cast<unsigned long long>(op.step.pauseNs / sim::kNsPerSecond),
                          static_cast<unsigned long long>(op.step.pauseNs % sim::kNsPerSecond));
            break;
    }
    return text;
}

// Totals over a stretch of the bus log; RunScript uses them for the register script as well as for
// the start-up.
struct StartupCounts {
    WriteTally writes;
    std::size_t pauses = 0;
    std::int64_t pausedNs = 0;
};

// Counts from log index `from` to the end of the log as it stands now, so the caller takes
// LogSize() just before the stretch and calls this just after it. With nothing logged in between,
// the totals are zero.
StartupCounts CountStartup(const std::vector<sim::Operation> &log, std::size_t from) {
    StartupCounts counts;
    for (std::size_t i = from; i < log.size(); ++i) {
        counts.writes.Add(log[i]);
        if (log[i].op == sim::Op::kPause) {
            ++counts.pauses;
            counts.pausedNs += static_cast<std::int64_t>(log[i].step.pauseNs);
        }
    }
    return counts;
}

// State of a single run. Run reads the script and hands over to RunCamera, which calls Start,
// PrintHeader, RunScript and RunFrames in that order.
class Session {
  public:
    explicit Session(const Options &options) : o_(options) {}
    int Run();

  private:
    // Configures the driver and starts the sensor; startupFrom is where the
    // start-up begins in the bus log. Returns the exit status (reported).
    int Start(std::size_t &startupFrom);
    int RunCamera();
    void PrintHeader(const StartupCounts &startup);
    void RunScript();
    void RunFrames();
    void WriteDue(int exposure, std::vector<SyncTableWrite> &written);

    // Held by reference, so the options must outlive the session.
    const Options &o_;
    DriverHarness harness_;
    // Refers into harness_, so harness_ has to be declared before it: members are initialised in
    // declaration order.
    const HostSide &host_ = harness_.host();
    sim::FrameCycle cycle_;
    // Standard output until Start replaces it with the harness's stream; the observer and the
    // printing methods write here.
    std::FILE *out_ = stdout;
    std::vector<FrameRecord> records_;
    // Set once, after the last frame, for the closing line of the run.
    ExposureLimit limit_ = ExposureLimit::kNone;
    std::vector<std::uint32_t> script_;
    BusTap tap_;         // --vcd: what goes on the bus
    WriteTally writes_;  // every write from the start-up on
};

// Needs the sensor started: the window and the start-up frame length are read back from the
// simulated bus, the rest comes from the host's tables and the options.
void Session::PrintHeader(const StartupCounts &startup) {
    const sim::Window window = sim::bus().OutputWindow();
    std::fprintf(out_, "AR0330 on the simulated platform\n");
    std::fprintf(out_, "  request      %ux%u at %g fps, %s\n", o_.request.width, o_.request.height,
                 static_cast<double>(o_.request.fps), WdrModeName(o_.request.wdrMode));
    std::fprintf(out_, "  image mode   %u (%s)\n", static_cast<unsigned>(gu8SensorImageMode),
                 ImageModeName(gu8SensorImageMode));
    PrintImageModeNote(out_, gu8SensorImageMode);
    std::fprintf(out_, "  window       %dx%d, columns %u-%u, rows %u-%u\n", window.Width(),
                 window.Height(), window.firstColumn, window.lastColumn, window.firstRow,
                 window.lastRow);
    std::fprintf(out_,
                 "  frame        %u lines (%u at start-up), integration time up to %u lines\n",
                 host_.aeDefault.u32FrameLines, sim::bus().FrameLengthLines(),
                 host_.aeDefault.u32IntTimeMax);
    // The pauses are summed in nanoseconds and cut to whole milliseconds: 1,999,999 ns prints as 1
    // ms.
    std::fprintf(out_,
                 "  start-up     %zu register writes (%zu failed), %zu pauses of %lld ms in all\n",
                 startup.writes.writes, startup.writes.failed, startup.pauses,
                 static_cast<long long>(startup.pausedNs / 1000000));
    std::fprintf(out_, "  defaults     black level %u, AWB reference %u K, gains %u..%u\n",
                 host_.blackLevel.au16BlackValue[0], host_.awbDefault.u16RefColorTemp,
                 host_.aeDefault.u32AgainMin, host_.aeDefault.u32AgainMax);
    // The same condition turns on the slow shutter in RunFrames; a minimum of 0, or one not below
    // the requested rate, means a fixed rate.
    if (o_.minFps > 0.0f && o_.minFps < o_.request.fps) {
        std::fprintf(out_, "  frame rate   %g fps, down to %g fps in low light\n",
                     static_cast<double>(o_.request.fps), static_cast<double>(o_.minFps));
    }
    std::fprintf(out_, "  scene        %s, target level %d\n", o_.scene.Describe(o_.frames).c_str(),
                 o_.target);
    std::fflush(out_);
}

void Session::RunScript() {
    const std::size_t before = sim::bus().LogSize();
    // sensor_prog gets a bare pointer and no length, so it relies on the end word that ReadScript
    // demands.
    harness_.Drive([this] { sensor_prog(script_.data()); });
    const StartupCounts counts = CountStartup(sim::bus().Log(), before);
    std::fprintf(out_,
                 "  script       %s: %zu words, %zu register writes (%zu failed), %zu pauses\n",
                 o_.scriptPath.c_str(), script_.size(), counts.writes.writes, counts.writes.failed,
                 counts.pauses);
}

// Performs the writes due for one exposure and appends them to `written`. In WDR it runs twice a
// frame on the same list, so the record holds the writes of both exposures.
void Session::WriteDue(int exposure, std::vector<SyncTableWrite> &written) {
    std::vector<SnsRegEntry> entries;
    // The exposure mark goes into the tap ahead of its writes, because VcdText moves the dump time
    // to the exposure's start when it meets the mark and lays out the writes that follow from
    // there.
    if (!o_.vcdPath.empty()) {
        tap_.Exposure();
    }
    cycle_.WriteDue(exposure, entries);
    for (const SnsRegEntry &entry : entries) {
        written.push_back({static_cast<std::uint16_t>(entry.u32Register),
                           static_cast<std::uint16_t>(entry.u32Value), entry.u8FrameDelay});
    }
}

// The frame loop: do the due writes, read back what the sensor now holds, work out the brightness,
// let the AE choose the next exposure, and queue it. Brightness comes from the registers and not
// from what the loop asked for, so the delay of a write shows in the result.
void Session::RunFrames() {
    const bool wdr = cycle_.Wdr();
    // Lines per second at the configured rate, as the AE record gives it.
    const double lineRate = host_.LineRate();
    // The loop starts from the exposure the start-up (and any script) left
    // on the sensor, the one the first frame is taken with.
    AutoExposure loop(o_.target, host_.aeDefault, ExposureOnSensor());
    bool pixelDetect = false;
    float fps = o_.request.fps;
    const bool slowShutter = o_.minFps > 0.0f && o_.minFps < o_.request.fps;

    PrintFrameHeader(out_, wdr);
    for (int frame = 0; frame < o_.frames; ++frame) {
        // Detection is on from frame `from` up to, but not including, `to`: 5 and 8 mark frames 5,
        // 6 and 7. The driver is called only at the two ends.
        if (o_.pixelDetect && (frame == o_.pixelDetect->from || frame == o_.pixelDetect->to)) {
            pixelDetect = frame == o_.pixelDetect->from;
            harness_.Drive([&] { cycle_.Sensor().pfn_cmos_set_pixel_detect(pixelDetect ? 1 : 0); });
        }

        FrameRecord record;
        record.frame = frame;
        record.lux = o_.scene.LuxAt(frame, o_.frames);
        // The rate in force when the frame begins; a change made at the end of this pass shows in
        // the next record.
        record.fps = fps;
        record.target = o_.target;
        record.pixelDetect = pixelDetect;

        // In WDR a frame is a pair: the long exposure, then the short one,
        // which sees the writes that waited a frame.
        WriteDue(0, record.writes);
        // Read after the due writes, so it is the exposure this frame is taken with.
        const SensorExposure first = ExposureOnSensor();
        record.frameLines = sim::bus().FrameLengthLines();
        record.intTime = first.intTimeLines;
        record.againCode = first.againCode;
        record.again = AnalogGainOfCode(first.againCode);
        record.dgain = first.dgain;
        record.brightness = Brightness(record.lux, first, lineRate);
        // The short exposure is read after its own writes. It is recorded and printed, but only
        // the long one's brightness drives the loop.
        if (wdr) {
            WriteDue(1, record.writes);
            const SensorExposure second = ExposureOnSensor();
            record.shortIntTime = second.intTimeLines;
            record.shortBrightness = Brightness(record.lux, second, lineRate);
        }
        PrintFrame(out_, record, wdr);
        records_.push_back(record);

        // The host's AE decides the next frame from this one.
        loop.Update(record.brightness);
        if (slowShutter) {
            const float wanted = FrameRateFor(loop.exposure(), lineRate, o_.minFps, o_.request.fps);
            // The driver is called only when the rate really changes. The integration limit is
            // fetched again after SetFps, from the AE table that Start attached to the cycle, so
            // the loop's next update uses the limit of the new rate.
            if (wanted != fps) {
                fps = wanted;
                harness_.Drive([&] { cycle_.SetFps(fps); });
                loop.SetIntTimeMax(host_.aeDefault.u32IntTimeMax);
            }
        }
        // The next exposure has to be handed over before EndFrame closes the frame.
        harness_.Drive([&] {
            ExposeNext(loop, wdr, cycle_);
            cycle_.EndFrame();
        });
    }
    // With zero frames there is no last record, and back() on an empty vector would be undefined.
    if (!records_.empty()) {
        limit_ = loop.LimitAt(records_.back().brightness);
    }
}

int Session::Start(std::size_t &startupFrom) {
    // Configuring powers the simulated platform on afresh; the bus settings
    // of this run and the trace come after it, before the first operation.
    const int code = harness_.Configure(o_);
    if (code != kExitOk) {
        return code;
    }
    // Taken only after Configure has succeeded; the observer below prints to this stream.
    out_ = harness_.out();
    harness_.Release();
    if (!cycle_.Attach(sim::host(), &harness_.host().aeDefault)) {
        return ReportError(kExitFailed, "the host holds no sensor or AE table");
    }
    sim::Bus &bus = sim::bus();
    bus.SetRealSleep(o_.realtime);
    // Installed before pfn_sensor_init so that the tally, the trace and the tap take in the
    // start-up too. BusFd() is asked at each operation because the host opens its descriptor
    // later, in RunCamera.
    bus.SetObserver([this](const sim::Operation &op) {
        writes_.Add(op);
        if (o_.trace) {
            std::fprintf(out_, "  %s\n", DescribeOperation(op, cycle_.BusFd()).c_str());
        }
        if (!o_.vcdPath.empty()) {
            tap_.Observe(op);
        }
    });
    // Marks the log right before the start-up, so earlier entries stay out of the header's counts.
    startupFrom = bus.LogSize();
    harness_.Drive([this] { cycle_.Sensor().pfn_sensor_init(); });
    return kExitOk;
}

int Session::RunCamera() {
    std::size_t startupFrom = 0;
    int code = Start(startupFrom);
    if (code != kExitOk) {
        return code;
    }
    // Counted before the script runs, which keeps the script's writes out of the start-up figures.
    PrintHeader(CountStartup(sim::bus().Log(), startupFrom));
    if (!o_.scriptPath.empty()) {
        RunScript();
    }
    std::string error;
    // The host opens the bus only after the script, so the script's writes go out before the first
    // frame's.
    if (!cycle_.OpenBus(error)) {
        return ReportError(kExitFailed, error);
    }
    RunFrames();
    // Stopped before any file is written, so a failure here leaves no output files.
    code = harness_.Stop();
    if (code != kExitOk) {
        return code;
    }

    // A fault on a transfer the session never made is refused before any file
    // is written.
    std::string dump;
    // Reported as a bad argument, since the index was given by the user and only the finished
    // session shows whether it exists.
    if (!o_.vcdPath.empty() &&
        !VcdText(tap_, {o_.busHz, host_.LineRate()}, o_.vcdFault, dump, error)) {
        return ReportError(kExitBadArguments, error);
    }
    // The chain ends at the first failure: if the CSV cannot be written, neither the chart nor the
    // dump is tried, and files already written stay.
    if ((!o_.csvPath.empty() &&
         !harness_.Write(o_.csvPath, CsvText(records_, host_.Wdr()), error)) ||
        (!o_.plotPath.empty() &&
         !harness_.Write(o_.plotPath, PlotSvg(records_, ExposureChartTitle(o_)), error)) ||
        (!o_.vcdPath.empty() && !harness_.Write(o_.vcdPath, dump, error))) {
        return ReportError(kExitFailed, error);
    }
    if (!records_.empty()) {
        const FrameRecord &last = records_.back();
        std::fprintf(out_, "done: %zu frames, last level %.1f against target %d%s\n",
                     records_.size(), last.brightness, last.target,
                     LimitNote(limit_, last).c_str());
    }
    // The run has been shown as it went; a write the bus failed makes it a
    // failure all the same.
    if (writes_.failed != 0) {
        return ReportError(kExitFailed, BusFailure(writes_, "the run"));
    }
    return harness_.Finish(kExitOk);
}

int Session::Run() {
    std::string error;
    // Bad input is refused before the platform is touched.
    if (!o_.scriptPath.empty() && !ReadScript(o_.scriptPath, script_, error)) {
        return UsageError(error);
    }
    return RunCamera();
}

}  // namespace

int RunCameraSession(const Options &options) {
    Session session(options);
    return session.Run();
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "camera_session.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "driver_harness.h"
#include "exposure_chart.h"
#include "exposure_model.h"
#include "format.h"
#include "frame_cycle.h"
#include "frame_record.h"
#include "mode_names.h"
#include "same_file.h"
#include "script_file.h"
#include "sim_bus.h"
#include "write_tally.h"

namespace ar0330::simcli {
namespace {

// The host's writes of a frame, "REG=VALUE" each ("(+1)" behind one that
// waited a frame), "-" for none.
std::string WritesText(const std::vector<SnsRegEntry> &writes) {
    std::string text;
    for (const SnsRegEntry &w : writes) {
        text += Format("%s%04X=%u%s", text.empty() ? "" : " ",
                       static_cast<std::uint16_t>(w.u32Register),
                       static_cast<std::uint16_t>(w.u32Value), w.u8FrameDelay ? "(+1)" : "");
    }
    return text.empty() ? "-" : text;
}

void PrintFrameHeader(std::FILE *out, bool wdr) {
    std::fputs(wdr ? "frame      lux  lines  int long/short   again(code)  dgain  level "
                     "long/short/target  writes\n"
                   : "frame      lux  lines   int   again(code)  dgain  level/target  writes\n",
               out);
}

void PrintFrame(std::FILE *out, const FrameRecord &r, bool wdr) {
    // The scene's brightness: whole lux from 1000 up, four significant
    // digits below, so that a dim scene does not read 0.
    const std::string lux = Format(r.lux >= 1000 ? "%8.0f" : "%8.4g", r.lux);
    const char *mark = r.pixelDetect ? " pd" : "";
    if (wdr) {
        std::fprintf(out, "%5d %s  %5u  %6u/%-6u  %6.2fx(0x%02X)  %5u  %5.1f/%5.1f/%-3d  %s%s\n",
                     r.frame, lux.c_str(), r.frameLines, r.intTime, r.shortIntTime, r.again,
                     r.againCode, r.dgain, r.brightness, r.shortBrightness, r.target,
                     WritesText(r.writes).c_str(), mark);
    } else {
        std::fprintf(out, "%5d %s  %5u  %5u  %6.2fx(0x%02X)  %5u  %5.1f/%-3d     %s%s\n", r.frame,
                     lux.c_str(), r.frameLines, r.intTime, r.again, r.againCode, r.dgain,
                     r.brightness, r.target, WritesText(r.writes).c_str(), mark);
    }
}

std::string LimitNote(ExposureLimit limit, const FrameRecord &last) {
    if (limit == ExposureLimit::kNone) {
        return "";
    }
    const bool shortest = limit == ExposureLimit::kShortest;
    return Format(
        ", clipped at the %s (%u lines, %.2fx analog, %.2fx digital): too %s for the "
        "target",
        shortest ? "shortest exposure" : "longest exposure and highest gain", last.intTime,
        last.again, sim::chip::DigitalGainOf(last.dgain), shortest ? "bright" : "dark");
}

std::string CsvText(const std::vector<FrameRecord> &records, bool wdr) {
    std::ostringstream out;
    out << "frame,lux,fps,frame_lines,int_time" << (wdr ? ",short_int_time" : "")
        << ",again_code,again,dgain,brightness" << (wdr ? ",short_brightness" : "")
        << ",target,pixel_detect,writes\n";
    for (const FrameRecord &r : records) {
        out << r.frame << ',' << r.lux << ',' << r.fps << ',' << r.frameLines << ',' << r.intTime;
        if (wdr) {
            out << ',' << r.shortIntTime;
        }
        out << ',' << r.againCode << ',' << r.again << ',' << r.dgain << ',' << r.brightness;
        if (wdr) {
            out << ',' << r.shortBrightness;
        }
        out << ',' << r.target << ',' << (r.pixelDetect ? 1 : 0) << ',' << WritesText(r.writes)
            << '\n';
    }
    return out.str();
}

std::string DescribeOperation(const sim::Operation &op, int hostFd) {
    const char *who = op.fd >= 0 && op.fd == hostFd ? "host  " : "driver";
    switch (op.op) {
        case sim::Op::kOpen:
            return Format("bus: open %s flags 0x%x -> %ld", op.path.c_str(),
                          static_cast<unsigned>(op.flags), op.result);
        case sim::Op::kIoctl:
            return Format("bus: %s ioctl fd %d 0x%04lX arg 0x%lX -> %ld", who, op.fd, op.request,
                          op.argument, op.result);
        case sim::Op::kWrite: {
            std::string bytes;
            for (std::uint8_t b : op.bytes) {
                bytes += Format("%s%02X", bytes.empty() ? "" : " ", b);
            }
            return Format("bus: %s write fd %d [%s] -> %ld", who, op.fd, bytes.c_str(), op.result);
        }
        case sim::Op::kClose:
            return Format("bus: %s close fd %d -> %ld", who, op.fd, op.result);
        case sim::Op::kPause:
            break;
    }
    return Format("bus: pause %llu s %llu ns",
                  static_cast<unsigned long long>(op.step.pauseNs / sim::kNsPerSecond),
                  static_cast<unsigned long long>(op.step.pauseNs % sim::kNsPerSecond));
}

// The writes and pauses of a stretch of the run.
struct BusCounts {
    WriteTally writes;
    std::size_t pauses = 0;
    std::int64_t pausedNs = 0;

    void Add(const sim::Operation &op) {
        writes.Add(op);
        if (op.op == sim::Op::kPause) {
            ++pauses;
            pausedNs += static_cast<std::int64_t>(op.step.pauseNs);
        }
    }
};

class Session {
  public:
    explicit Session(const RunOptions &options) : o_(options), r_(options.request.request) {}

    int Main() {
        std::string error;
        // Bad input is refused before the platform is touched.
        const std::vector<NamedFile> inputs = Named({{"the script file", o_.scriptPath}});
        if (!NotOwnOutput(inputs, error) ||
            (!o_.scriptPath.empty() && !ReadScript(o_.scriptPath, script_, error))) {
            return UsageError(error);
        }
        // The session shows the run as it goes, a start-up that failed too.
        RunPlan plan;
        plan.request = r_;
        plan.outputs =
            Named({{"--csv", o_.csvPath}, {"--plot", o_.plotPath}, {"--vcd", o_.vcdPath}});
        plan.inputs = inputs;
        plan.start = Start::kStartUp;
        plan.failedReference = kExitOk;
        plan.realtime = o_.realtime;
        // A fault on a transfer the session never made is refused once the
        // session is over: nothing of it goes out then.
        plan.holdText = vcd_ && o_.vcdFault.kind != WireFaultKind::kNone;
        plan.observer = [this](const sim::Operation &op, std::FILE *out) {
            writes_.Add(op);
            stretch_.Add(op);
            if (o_.trace) {
                std::fprintf(out, "  %s\n", DescribeOperation(op, cycle_.BusFd()).c_str());
            }
            if (vcd_) {
                tap_.Observe(op);
            }
        };
        return RunTool(
            plan, [this](Run &run) { return Running(run); },
            [this](Run &run) { return Stopped(run); });
    }

  private:
    // With the sensor started: the header, the script and the frames.
    int Running(Run &run) {
        out_ = run.out();
        std::string error;
        if (!run.Attach(cycle_, error)) {
            return ReportError(kExitFailed, error);
        }
        PrintHeader(run.host());
        if (!o_.scriptPath.empty()) {
            stretch_ = {};
            run.Drive([this] { sensor_prog(script_.data()); });
            const BusCounts &script = stretch_;
            std::fprintf(out_,
                         "  script       %s: %zu words, %zu register writes (%zu failed), %zu "
                         "pauses\n",
                         o_.scriptPath.c_str(), script_.size(), script.writes.writes,
                         script.writes.failed, script.pauses);
        }
        if (!cycle_.OpenBus(error)) {
            return ReportError(kExitFailed, error);
        }
        RunFrames(run);
        return kExitOk;
    }

    // After the stop: the outputs and the last line.
    int Stopped(Run &run) {
        // A fault on a transfer the session never made is refused before any
        // file is written.
        std::string dump;
        std::string error;
        if (vcd_ && !VcdText(tap_, o_.busHz, run.host().LineRate(), o_.vcdFault, dump, error)) {
            return run.Failed(kExitBadArguments, error);
        }
        if ((!o_.csvPath.empty() &&
             !run.Write(o_.csvPath, CsvText(records_, run.host().Wdr()), error)) ||
            (!o_.plotPath.empty() && !run.Write(o_.plotPath, PlotSvg(records_, o_), error)) ||
            (vcd_ && !run.Write(o_.vcdPath, dump, error))) {
            return run.Failed(kExitFailed, error);
        }
        if (!records_.empty()) {
            const FrameRecord &last = records_.back();
            std::fprintf(out_, "done: %zu frames, last level %.1f against target %d%s\n",
                         records_.size(), last.brightness, last.target,
                         LimitNote(limit_, last).c_str());
        }
        // The run has been shown as it went; a write the bus failed makes it
        // a failure all the same.
        if (writes_.failed != 0) {
            return run.Failed(kExitFailed, BusFailure(writes_, "the run"));
        }
        return kExitOk;
    }

    void PrintHeader(const HostSide &h) {
        const BusCounts &startUp = stretch_;
        const sim::Window window = sim::bus().OutputWindow();
        std::fprintf(out_, "AR0330 on the simulated platform\n");
        std::fprintf(out_, "  request      %s\n", RequestText(r_).c_str());
        std::fprintf(out_, "  image mode   %u (%s)\n", h.imageMode,
                     ImageModeName(h.imageMode).c_str());
        PrintImageModeNote(out_, h.imageMode);
        std::fprintf(out_, "  window       %dx%d, columns %u-%u, rows %u-%u\n", window.Width(),
                     window.Height(), window.firstColumn, window.lastColumn, window.firstRow,
                     window.lastRow);
        std::fprintf(
            out_, "  frame        %u lines (%u at start-up), integration time up to %u lines\n",
            h.aeDefault.u32FrameLines, sim::bus().FrameLengthLines(), h.aeDefault.u32IntTimeMax);
        std::fprintf(out_,
                     "  start-up     %zu register writes (%zu failed), %zu pauses of %lld ms in "
                     "all\n",
                     startUp.writes.writes, startUp.writes.failed, startUp.pauses,
                     static_cast<long long>(startUp.pausedNs / 1000000));
        std::fprintf(out_, "  defaults     black level %u, AWB reference %u K, gains %u..%u\n",
                     h.blackLevel.au16BlackValue[0], h.awbDefault.u16RefColorTemp,
                     h.aeDefault.u32AgainMin, h.aeDefault.u32AgainMax);
        if (slowShutter_) {
            std::fprintf(out_, "  frame rate   %g fps, down to %g fps in low light\n",
                         static_cast<double>(r_.fps), static_cast<double>(o_.minFps));
        }
        std::fprintf(out_, "  scene        %s, target level %d\n",
                     o_.scene.Describe(o_.frames).c_str(), o_.target);
        std::fflush(out_);
    }

    void RunFrames(Run &run) {
        const HostSide &h = run.host();
        const bool wdr = cycle_.Wdr();
        // Lines per second at the configured rate, as the AE record gives it.
        const double lineRate = h.LineRate();
        // The loop starts from the exposure the start-up (and any script) left
        // on the sensor, the one the first frame is taken with.
        AutoExposure loop(o_.target, h.aeDefault, ExposureOnSensor());
        bool pixelDetect = false;
        float fps = r_.fps;

        PrintFrameHeader(out_, wdr);
        for (int frame = 0; frame < o_.frames; ++frame) {
            if (o_.pixelDetect && (frame == o_.pixelDetect->from || frame == o_.pixelDetect->to)) {
                pixelDetect = frame == o_.pixelDetect->from;
                run.Drive([&] { cycle_.Sensor().pfn_cmos_set_pixel_detect(pixelDetect ? 1 : 0); });
            }

            FrameRecord record;
            record.frame = frame;
            record.lux = o_.scene.LuxAt(frame, o_.frames);
            record.fps = fps;
            record.target = o_.target;
            record.pixelDetect = pixelDetect;

            // In WDR a frame is a pair: the long exposure, then the short
            // one, which sees the writes that waited a frame.
            const SensorExposure first = Expose(0, record);
            record.frameLines = sim::bus().FrameLengthLines();
            record.intTime = first.intTimeLines;
            record.againCode = first.againCode;
            record.again = AnalogGainOfCode(first.againCode);
            record.dgain = first.dgain;
            record.brightness = Brightness(record.lux, first, lineRate);
            if (wdr) {
                const SensorExposure second = Expose(1, record);
                record.shortIntTime = second.intTimeLines;
                record.shortBrightness = Brightness(record.lux, second, lineRate);
            }
            PrintFrame(out_, record, wdr);
            records_.push_back(record);

            // The host's AE decides the next frame from this one.
            loop.Update(record.brightness);
            if (slowShutter_) {
                const float wanted = FrameRateFor(loop.exposure(), lineRate, h.IntegrationMargin(),
                                                  o_.minFps, r_.fps);
                if (wanted != fps) {
                    fps = wanted;
                    run.Drive([&] { cycle_.SetFps(fps); });
                    loop.SetIntTimeMax(h.aeDefault.u32IntTimeMax);
                }
            }
            run.Drive([&] {
                ExposeNext(loop, wdr, cycle_);
                cycle_.EndFrame();
            });
        }
        if (!records_.empty()) {
            limit_ = loop.LimitAt(records_.back().brightness);
        }
    }

    // The host writes what falls due before an exposure of the frame; the
    // exposure the sensor then takes.
    SensorExposure Expose(int exposure, FrameRecord &record) {
        if (vcd_) {
            tap_.Exposure();
        }
        cycle_.WriteDue(exposure, record.writes);
        return ExposureOnSensor();
    }

    const RunOptions &o_;
    const Request &r_;  // the request
    const bool vcd_ = !o_.vcdPath.empty();
    // The frame rate may fall below the request's in low light.
    const bool slowShutter_ = o_.minFps > 0.0f && o_.minFps < r_.fps;
    sim::FrameCycle cycle_;
    std::FILE *out_ = stdout;
    std::vector<FrameRecord> records_;
    ExposureLimit limit_ = ExposureLimit::kNone;
    std::vector<std::uint32_t> script_;
    BusTap tap_;         // --vcd: what goes on the bus
    WriteTally writes_;  // every write from the start-up on
    BusCounts stretch_;  // the start-up's writes and pauses, then the script's
};

}  // namespace

int RunCameraSession(const RunOptions &options) {
    return Session(options).Main();
}

}  // namespace ar0330::simcli

// ar0330-sim: the ISP host and the camera application around the real
// libar0330.so, on the simulated bus and a simulated AR0330.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "driver_output.h"
#include "exposure_model.h"
#include "host_bus.h"
#include "i2ctransfer.h"
#include "options.h"
#include "report.h"
#include "script_file.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::simcli {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// Exposure ratio of the two WDR exposures, in 1/64: 16 to 1.
constexpr std::uint32_t kWdrRatio = 16 * 64;

const char *ImageModeName(unsigned mode) {
    switch (mode) {
        case IMAGE_MODE_2M_1080P:
            return "2M 1080p";
        case IMAGE_MODE_3M_1536P:
            return "3M 1536p";
        case IMAGE_MODE_3M_1296P:
            return "3M 1296p";
    }
    return "?";
}

const char *WdrModeName(std::uint32_t mode) {
    switch (mode) {
        case WDR_MODE_2TO1_HALF_RATE_FRAME:
            return "2to1 half-rate WDR";
        case WDR_MODE_2TO1_FULL_RATE_FRAME:
            return "2to1 full-rate WDR";
    }
    return "linear";
}

bool IsWdr(std::uint32_t mode) {
    return mode == 3 || mode == 4;
}

std::string DescribeOperation(const sim::Operation &op, int hostFd) {
    char text[160];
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
            std::snprintf(text, sizeof text, "bus: pause %lld s %lld ns",
                          static_cast<long long>(op.seconds),
                          static_cast<long long>(op.nanoseconds));
            break;
    }
    return text;
}

// The driver's frames and pauses from a stretch of the bus log, as the sensor
// sees them.
std::vector<ReplayStep> ReplayOf(const std::vector<sim::Operation> &log, std::size_t from) {
    std::vector<ReplayStep> steps;
    for (std::size_t i = from; i < log.size(); ++i) {
        const sim::Operation &op = log[i];
        if (op.op == sim::Op::kPause) {
            ReplayStep step;
            step.pause = true;
            step.pauseNs = static_cast<std::uint64_t>(op.seconds) * 1000000000u +
                           static_cast<std::uint64_t>(op.nanoseconds);
            steps.push_back(step);
        } else if (op.op == sim::Op::kWrite && op.bytes.size() == 4) {
            ReplayStep step;
            step.reg = static_cast<std::uint16_t>(op.bytes[0] | op.bytes[1] << 8);
            step.value = static_cast<std::uint16_t>(op.bytes[2] | op.bytes[3] << 8);
            steps.push_back(step);
        }
    }
    return steps;
}

struct StartupCounts {
    std::size_t writes = 0;
    std::size_t failedWrites = 0;
    std::size_t pauses = 0;
    std::int64_t pausedNs = 0;
};

StartupCounts CountStartup(const std::vector<sim::Operation> &log, std::size_t from) {
    StartupCounts counts;
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i].op == sim::Op::kWrite) {
            ++counts.writes;
            counts.failedWrites += log[i].applied ? 0 : 1;
        } else if (log[i].op == sim::Op::kPause) {
            ++counts.pauses;
            counts.pausedNs += log[i].seconds * 1000000000 + log[i].nanoseconds;
        }
    }
    return counts;
}

// A sync-table entry the host has fetched and writes once its delay is over.
struct PendingWrite {
    int frame;     // the frame it is written before
    int subframe;  // WDR: 0 before the long exposure, 1 before the short one
    SnsRegEntry entry;
};

class Session {
  public:
    explicit Session(const Options &options) : o_(options) {}
    int Run();

  private:
    int Fail(int code, const std::string &message) {
        driver_.Drain();
        std::fprintf(stderr, "ar0330-sim: %s\n", message.c_str());
        return code;
    }
    bool Configure(std::string &error, int &code);
    void PrintHeader(const StartupCounts &startup);
    void RunScript();
    void RunFrames();
    void ApplyDue(int frame, int subframe, std::vector<RegisterWrite> &written);
    SensorExposure Exposure() const;

    const Options &o_;
    DriverOutput driver_;
    HostBus hostBus_;
    std::FILE *out_ = stdout;
    SensorExpFunction sensor_{};
    AeExpFunction ae_{};
    AwbExpFunction awb_{};
    IspCmosDefault isp_{};
    IspBlackLevel blackLevel_{};
    AeSensorDefault aeDefault_{};
    AwbSensorDefault awbDefault_{};
    std::deque<PendingWrite> pending_;
    std::vector<FrameRecord> records_;
    std::vector<std::uint32_t> script_;
};

bool Session::Configure(std::string &error, int &code) {
    code = kExitFailure;
    const std::int32_t registered = sensor_register_callback();
    driver_.Drain();
    if (registered != 0 || !sim::host().Sensor() || !sim::host().Ae() || !sim::host().Awb()) {
        error = "registration with the host failed (status " + std::to_string(registered) + ")";
        return false;
    }
    sensor_ = *sim::host().Sensor();
    ae_ = *sim::host().Ae();
    awb_ = *sim::host().Awb();

    sensor_.pfn_sensor_global_init();
    sensor_.pfn_cmos_set_wdr_mode(o_.wdrMode);
    ImageModeRequest request{o_.width, o_.height, o_.fps};
    const std::int32_t modeResult = sensor_.pfn_cmos_set_image_mode(&request);
    driver_.Drain();
    if (modeResult != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "unsupported mode: %ux%u at %g fps", o_.width, o_.height,
                      static_cast<double>(o_.fps));
        error = text;
        code = kExitBadInput;
        return false;
    }

    const bool defaults = sensor_.pfn_cmos_get_isp_default(&isp_) == 0 &&
                          sensor_.pfn_cmos_get_isp_black_level(&blackLevel_) == 0 &&
                          ae_.pfn_cmos_get_ae_default(&aeDefault_) == 0 &&
                          awb_.pfn_cmos_get_awb_default(&awbDefault_) == 0;
    driver_.Drain();
    if (!defaults) {
        error = "the driver refused to give its defaults";
        return false;
    }
    // The host sets the frame rate before the sensor starts.
    ae_.pfn_cmos_set_fps(o_.fps, &aeDefault_);
    driver_.Drain();
    return true;
}

void Session::PrintHeader(const StartupCounts &startup) {
    const sim::Window window = sim::bus().OutputWindow();
    std::fprintf(out_, "AR0330 on the simulated platform\n");
    std::fprintf(out_, "  request      %ux%u at %g fps, %s\n", o_.width, o_.height,
                 static_cast<double>(o_.fps), WdrModeName(o_.wdrMode));
    std::fprintf(out_, "  image mode   %u (%s)\n", static_cast<unsigned>(gu8SensorImageMode),
                 ImageModeName(gu8SensorImageMode));
    std::fprintf(out_, "  window       %dx%d, columns %u-%u, rows %u-%u\n", window.Width(),
                 window.Height(), window.firstColumn, window.lastColumn, window.firstRow,
                 window.lastRow);
    std::fprintf(out_,
                 "  frame        %u lines (%u at start-up), integration time up to %u lines\n",
                 aeDefault_.u32FrameLines, sim::bus().FrameLengthLines(), aeDefault_.u32IntTimeMax);
    std::fprintf(out_,
                 "  start-up     %zu register writes (%zu failed), %zu pauses of %lld ms in all\n",
                 startup.writes, startup.failedWrites, startup.pauses,
                 static_cast<long long>(startup.pausedNs / 1000000));
    std::fprintf(out_, "  defaults     black level %u, AWB reference %u K, gains %u..%u\n",
                 blackLevel_.au16BlackValue[0], awbDefault_.u16RefColorTemp, aeDefault_.u32AgainMin,
                 aeDefault_.u32AgainMax);
    if (o_.minFps > 0.0f && o_.minFps < o_.fps) {
        std::fprintf(out_, "  frame rate   %g fps, down to %g fps in low light\n",
                     static_cast<double>(o_.fps), static_cast<double>(o_.minFps));
    }
    std::fprintf(out_, "  scene        %s, target level %d\n", o_.scene.Describe(o_.frames).c_str(),
                 o_.target);
    std::fflush(out_);
}

void Session::RunScript() {
    const std::size_t before = sim::bus().LogSize();
    sensor_prog(script_.data());
    driver_.Drain();
    const StartupCounts counts = CountStartup(sim::bus().Log(), before);
    std::fprintf(
        out_, "  script       %s: %zu words, %zu register writes (%zu failed), %zu pauses\n",
        o_.scriptPath.c_str(), script_.size(), counts.writes, counts.failedWrites, counts.pauses);
}

SensorExposure Session::Exposure() const {
    const sim::Bus &bus = sim::bus();
    return SensorExposure{bus.IntegrationLines(), bus.AnalogGainCode(), bus.DigitalGain()};
}

void Session::ApplyDue(int frame, int subframe, std::vector<RegisterWrite> &written) {
    while (!pending_.empty() && pending_.front().frame == frame &&
           pending_.front().subframe <= subframe) {
        const PendingWrite &write = pending_.front();
        if (hostBus_.Write(write.entry)) {
            written.push_back({static_cast<std::uint16_t>(write.entry.u32Register),
                               static_cast<std::uint16_t>(write.entry.u32Value),
                               write.entry.u8FrameDelay});
        }
        pending_.pop_front();
    }
}

void Session::RunFrames() {
    const bool wdr = IsWdr(o_.wdrMode);
    // Lines per second at the configured rate, as the AE record gives it.
    const double lineRate = 2.0 * aeDefault_.u32HalfSecondLines;
    AutoExposure loop(o_.target, aeDefault_);
    bool pixelDetect = false;
    float fps = o_.fps;
    const bool slowShutter = o_.minFps > 0.0f && o_.minFps < o_.fps;

    PrintFrameHeader(out_, wdr);
    for (int frame = 0; frame < o_.frames; ++frame) {
        if (o_.pixelDetect && (frame == o_.pixelDetect->from || frame == o_.pixelDetect->to)) {
            pixelDetect = frame == o_.pixelDetect->from;
            sensor_.pfn_cmos_set_pixel_detect(pixelDetect ? 1 : 0);
            driver_.Drain();
        }

        FrameRecord record;
        record.frame = frame;
        record.lux = o_.scene.LuxAt(frame, o_.frames);
        record.fps = fps;
        record.target = o_.target;
        record.pixelDetect = pixelDetect;

        // In WDR a frame is a pair: the long exposure, then the short one,
        // which sees the writes that waited a frame.
        ApplyDue(frame, 0, record.writes);
        const SensorExposure first = Exposure();
        record.frameLines = sim::bus().FrameLengthLines();
        record.intTime = first.intTimeLines;
        record.againCode = first.againCode;
        record.again = AnalogGainOfCode(first.againCode);
        record.dgain = first.dgain;
        record.brightness = Brightness(record.lux, first, lineRate);
        if (wdr) {
            ApplyDue(frame, 1, record.writes);
            const SensorExposure second = Exposure();
            record.shortIntTime = second.intTimeLines;
            record.shortBrightness = Brightness(record.lux, second, lineRate);
        }
        PrintFrame(out_, record, wdr);
        records_.push_back(record);

        // The host's AE decides the next frame from this one.
        loop.Update(record.brightness);
        if (slowShutter) {
            const float wanted = FrameRateFor(loop.exposure(), lineRate, o_.minFps, o_.fps);
            if (wanted != fps) {
                fps = wanted;
                ae_.pfn_cmos_set_fps(fps, &aeDefault_);
                driver_.Drain();
                loop.SetIntTimeMax(aeDefault_.u32IntTimeMax);
            }
        }
        AeDecision decision = loop.Split(wdr, kWdrRatio);
        if (wdr) {
            std::uint32_t shortMax = 0;
            ae_.pfn_cmos_get_int_time_max(kWdrRatio, &shortMax);
            decision.shortIntTime = std::min(decision.shortIntTime, std::max(shortMax, 1u));
            ae_.pfn_cmos_update_int_time(decision.intTime);
            ae_.pfn_cmos_update_int_time(decision.shortIntTime);
        } else {
            ae_.pfn_cmos_update_int_time(decision.intTime);
        }
        std::uint32_t again = decision.againRequest;
        std::uint32_t againIndex = 0;
        ae_.pfn_cmos_calc_again(&again, &againIndex);
        ae_.pfn_cmos_update_gains(againIndex, loop.DigitalGainFor(decision.intTime, again));

        SnsRegsInfo table;
        std::memset(&table, 0, sizeof table);
        sensor_.pfn_cmos_get_sns_regs_info(&table);
        driver_.Drain();
        for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
            const SnsRegEntry &entry = table.astEntries[i];
            if (entry.bWrite == 0) {
                continue;
            }
            // Linear frames have no second exposure: a delay is a whole frame.
            const int delay = entry.u8FrameDelay;
            PendingWrite write{wdr ? frame + 1 : frame + 1 + delay, wdr ? delay : 0, entry};
            pending_.push_back(write);
        }
        std::stable_sort(
            pending_.begin(), pending_.end(), [](const PendingWrite &a, const PendingWrite &b) {
                return a.frame != b.frame ? a.frame < b.frame : a.subframe < b.subframe;
            });
    }
}

int Session::Run() {
    std::string error;
    // Bad input is refused before the platform is touched.
    if (!o_.scriptPath.empty() && !ReadScript(o_.scriptPath, script_, error)) {
        std::fprintf(stderr, "ar0330-sim: %s\n", error.c_str());
        return kExitBadInput;
    }
    if (!driver_.Open(error)) {
        std::fprintf(stderr, "ar0330-sim: %s\n", error.c_str());
        return kExitFailure;
    }
    out_ = driver_.out();
    if (o_.i2ctransfer) {
        // A shell script: the driver's lines become comments in it.
        std::fputs("#!/bin/sh\n", out_);
        driver_.SetPrefix("# [driver] ");
    }

    sim::Bus &bus = sim::bus();
    bus.Reset();
    bus.SetRealSleep(o_.realtime);
    if (o_.trace && !o_.i2ctransfer) {
        bus.SetObserver([this](const sim::Operation &op) {
            std::fprintf(out_, "  %s\n", DescribeOperation(op, hostBus_.fd()).c_str());
        });
    }
    sim::host().Reset();

    int code = kExitFailure;
    if (!Configure(error, code)) {
        return Fail(code, error);
    }

    const std::size_t startupFrom = bus.LogSize();
    if (o_.sequence != nullptr) {
        sensor_i2c_init();
        o_.sequence();
    } else {
        sensor_.pfn_sensor_init();
    }
    const std::vector<sim::Operation> log = bus.Log();

    if (o_.i2ctransfer) {
        char title[128];
        if (o_.sequence != nullptr) {
            std::snprintf(title, sizeof title, "AR0330 start-up %s, replayed on /dev/i2c-%d",
                          o_.sequenceName, o_.i2cBus);
        } else {
            std::snprintf(title, sizeof title,
                          "AR0330 start-up for image mode %u (%s), replayed on /dev/i2c-%d",
                          static_cast<unsigned>(gu8SensorImageMode),
                          ImageModeName(gu8SensorImageMode), o_.i2cBus);
        }
        std::fputs(I2cTransferScript(ReplayOf(log, startupFrom), o_.i2cBus, sensor_i2c_addr, title)
                       .c_str(),
                   out_);
        // The success line comes last, as on the board.
        driver_.Drain();
    } else {
        driver_.Drain();
        PrintHeader(CountStartup(log, startupFrom));
        if (!o_.scriptPath.empty()) {
            RunScript();
        }
        if (!hostBus_.Open(error)) {
            return Fail(kExitFailure, error);
        }
        RunFrames();
    }

    sensor_.pfn_sensor_exit();
    const std::int32_t unregistered = sensor_unregister_callback();
    driver_.Drain();
    bus.SetObserver({});
    if (unregistered != 0) {
        return Fail(kExitFailure, "unregistration failed");
    }
    if (o_.i2ctransfer) {
        return 0;
    }

    const char *title = IsWdr(o_.wdrMode) ? "AR0330 exposure, WDR" : "AR0330 exposure, linear";
    if (!o_.csvPath.empty() && !WriteCsv(o_.csvPath, records_, IsWdr(o_.wdrMode), error)) {
        return Fail(kExitFailure, error);
    }
    if (!o_.plotPath.empty() && !WritePlot(o_.plotPath, records_, title, error)) {
        return Fail(kExitFailure, error);
    }
    if (!records_.empty()) {
        const FrameRecord &last = records_.back();
        std::fprintf(out_, "done: %zu frames, last level %.1f against target %d\n", records_.size(),
                     last.brightness, last.target);
    }
    return 0;
}

}  // namespace
}  // namespace ar0330::simcli

int main(int argc, char **argv) {
    std::string error;
    const auto options = ar0330::simcli::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "ar0330-sim: %s\n", error.c_str());
        return ar0330::simcli::kExitBadInput;
    }
    if (options->help) {
        std::fputs(ar0330::simcli::UsageText(), stdout);
        return 0;
    }
    ar0330::simcli::Session session(*options);
    return session.Run();
}

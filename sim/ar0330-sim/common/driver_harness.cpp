// SPDX-License-Identifier: MIT
#include "driver_harness.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ar0330/ar0330.h"
#include "exposure_model.h"
#include "mode_names.h"
#include "sensor/image_modes.h"
#include "start_up_sequences.h"
#include "write_tally.h"

namespace ar0330::simcli {
namespace {

// The AE's aim for the host's first frame.
constexpr int kFirstFrameTarget = 118;

// Where the start-up sequence named in the request leaves another window
// than the one the request's image mode starts, that in words; else empty.
std::string WindowNote(const char *sequence, const HostSide &host) {
    const ImageMode *mode = FindImageMode(host.imageMode);
    const sim::Window window = sim::bus().OutputWindow();
    if (sequence == nullptr || mode == nullptr ||
        (window.Width() == static_cast<int>(mode->window.Width()) &&
         window.Height() == static_cast<int>(mode->window.Height()))) {
        return "";
    }
    return std::string(sequence) + " starts a " + std::to_string(window.Width()) + "x" +
           std::to_string(window.Height()) + " window, not the " +
           std::to_string(mode->window.Width()) + "x" + std::to_string(mode->window.Height()) +
           " of " + host.ImageModeText() +
           ", which the request selects and the host's frames follow";
}

// The driver's open of the bus since the start-up began (`from` in the bus
// log) that failed, in words; empty where it opened.
std::string OpenFailure(std::size_t from) {
    const std::vector<sim::Operation> log = sim::bus().Log();
    const auto open = std::find_if(
        log.begin() + static_cast<std::ptrdiff_t>(from), log.end(),
        [](const sim::Operation &op) { return op.op == sim::Op::kOpen && op.result < 0; });
    return open == log.end() ? ""
                             : std::string("the driver's start-up cannot open ") + sim::kBusPath +
                                   ": " + std::strerror(open->error);
}

// The writes since `from` the sensor did not take whole, in words: a write
// the bus failed, none at all, or one that never reached the register file;
// empty where every write took.
std::string WritesFailure(std::size_t from, const char *what) {
    WriteTally tally;
    std::size_t refused = 0;
    const std::vector<sim::Operation> log = sim::bus().Log();
    for (auto op = log.begin() + static_cast<std::ptrdiff_t>(from); op != log.end(); ++op) {
        tally.Add(*op);
        refused += op->op == sim::Op::kWrite && !WriteFailed(*op) && !op->step.applied ? 1 : 0;
    }
    if (tally.failed != 0) {
        return BusFailure(tally, what);
    }
    if (tally.writes == 0) {
        return std::string("the driver wrote nothing to the sensor in ") + what;
    }
    if (refused != 0) {
        return "the sensor did not take " + std::to_string(refused) + " of " +
               std::to_string(tally.writes) + " writes of " + what;
    }
    return "";
}

}  // namespace

std::string HostSide::ImageModeText() const {
    return "image mode " + std::to_string(imageMode) + " (" + ImageModeName(imageMode) + ")";
}

std::string HostSide::ModeText() const {
    return ImageModeText() + ", " + WdrModeName(wdrMode);
}

std::FILE *Run::out() const {
    if (stopped_ && plan_.driverLinesToStandardError) {
        return outputTakesStandardOutput_ ? stderr : stdout;
    }
    return output_.out();
}

bool Run::Write(const std::string &path, std::string text, std::string &error) {
    return files_.Prepare(path, std::move(text), error);
}

// A run refused, or one a tool judges or writes from that went wrong, drops
// what the driver printed (`shown` false): the one line says what failed.
int Run::Fail(int code, const std::string &message, bool shown) {
    shown ? output_.Drain() : output_.Discard();
    return ReportError(code, message);
}

int Run::Failed(int code, const std::string &message) {
    Failed(code);
    return ReportError(code, message);
}

int Run::Failed(int code) {
    failed_ = true;
    // A run that failed was shown all the same; a refusal shows nothing.
    if (code != kExitBadArguments && !plan_.silent) {
        output_.Pass();
    }
    return code;
}

int Run::Configure() {
    std::string error;
    // The outputs are one set: none reaches another's file or one the run
    // reads, and each can be written at the end; otherwise the run is
    // refused first.
    std::vector<NamedFile> inputs = plan_.inputs;
    if (const char *state = std::getenv(sim::kStateVariable); state != nullptr && *state != '\0') {
        inputs.push_back({"the state file", state});
    }
    // The program's own streams are written all along: a file that one of
    // them writes to must not be replaced under it at the end (where an
    // output is that stream, the output is the one checked).
    for (const NamedFile &stream : {NamedFile{"standard output", "/dev/stdout"},
                                    NamedFile{"standard error", "/dev/stderr"}}) {
        const int fd = OwnDescriptor(stream.path);
        if (std::none_of(plan_.outputs.begin(), plan_.outputs.end(),
                         [fd](const NamedFile &f) { return OwnDescriptor(f.path) == fd; })) {
            inputs.push_back(stream);
        }
    }
    if (!DistinctFiles(plan_.outputs, inputs, error)) {
        return ReportError(kExitBadArguments, error);
    }
    std::vector<std::string> paths;
    for (const NamedFile &output : plan_.outputs) {
        paths.push_back(output.path);
        outputTakesStandardOutput_ = outputTakesStandardOutput_ || output.path == "-";
    }
    if (!CheckOutputs(paths, error) ||
        !output_.Open(error, plan_.driverLinesToStandardError || outputTakesStandardOutput_,
                      plan_.holdText || plan_.silent)) {
        return ReportError(kExitFailed, error);
    }
    output_.Put(plan_.preamble);
    if (plan_.prefix != nullptr) {
        output_.SetPrefix(plan_.prefix);
    }

    // Until the sensor starts, the driver's lines are held: they are passed
    // on, or dropped with a refusal, as one.
    sim::bus().Reset();
    sim::host().Reset();
    const std::int32_t registered = sensor_register_callback();
    if (registered != 0 || !sim::host().Sensor() || !sim::host().Ae() || !sim::host().Awb()) {
        return Fail(kExitFailed, "registration with the host failed (status " +
                                     std::to_string(registered) + ")");
    }
    const SensorExpFunction &sensor = *sim::host().Sensor();
    const AeExpFunction &ae = *sim::host().Ae();
    const Request &r = plan_.request;

    sensor.pfn_sensor_global_init();
    sim::host().SelectWdrMode(r.wdrMode);
    host_.wdrMode = sim::host().WdrMode();
    ImageModeRequest request{r.width, r.height, r.fps};
    if (sensor.pfn_cmos_set_image_mode(&request) != 0) {
        // Refused: nothing of the run goes out.
        return Fail(kExitBadArguments, "unsupported mode: " + PictureText(r), false);
    }
    host_.imageMode = gu8SensorImageMode;
    host_.deviceAddress = sensor_i2c_addr;
    if (sensor.pfn_cmos_get_isp_default(&host_.isp) != 0 ||
        sensor.pfn_cmos_get_isp_black_level(&host_.blackLevel) != 0 ||
        ae.pfn_cmos_get_ae_default(&host_.aeDefault) != 0 ||
        sim::host().Awb()->pfn_cmos_get_awb_default(&host_.awbDefault) != 0) {
        return Fail(kExitFailed, "the driver refused to give its defaults");
    }
    // The host sets the frame rate before the sensor starts.
    ae.pfn_cmos_set_fps(r.fps, &host_.aeDefault);
    if (host_.Wdr()) {
        for (const std::uint32_t ratio : {64u, 256u, 1024u}) {
            host_.shortExposures.push_back({ratio, 0});
            ae.pfn_cmos_get_int_time_max(ratio, &host_.shortExposures.back().intTimeMax);
        }
    }
    output_.Drain();
    return kExitOk;
}

int Run::StartSensor() {
    const bool reference = plan_.failedReference != kExitOk;
    if (plan_.start == Start::kNone || !reference) {
        output_.Release();
    }
    if (plan_.start == Start::kNone) {
        return kExitOk;
    }
    sim::Bus &bus = sim::bus();
    // A platform that cannot come up would fail every step of the start-up.
    if (const std::string setup = bus.SetupError(); reference && !setup.empty()) {
        return Fail(plan_.failedReference, "the simulated bus did not come up: " + setup, false);
    }
    bus.SetRealSleep(plan_.realtime);
    if (plan_.observer) {
        bus.SetObserver([this](const sim::Operation &op) { plan_.observer(op, out()); });
    }
    const std::size_t startUpFrom = bus.LogSize();
    const Request &r = plan_.request;
    void (*sequence)(void) = nullptr;
    if (r.sequence != nullptr && FindSequence(r.sequence, &sequence) != nullptr) {
        sensor_i2c_init();
        sequence();
    } else {
        sim::host().Sensor()->pfn_sensor_init();
    }
    startUp_ = bus.Steps(startUpFrom);
    startUpNote_ = WindowNote(r.sequence, host_);
    // A run shown as it goes passes the start-up's lines on at once; a
    // reference holds them until the stop, behind what the tool prints.
    if (!reference) {
        output_.Drain();
        return kExitOk;
    }
    const bool firstFrame = plan_.start == Start::kFirstFrame && r.firstFrame;
    const std::size_t frameFrom = bus.LogSize();
    // A start-up that could not open the bus has no frame to follow it.
    std::string failure = OpenFailure(startUpFrom);
    if (failure.empty() && firstFrame) {
        RunFirstFrame(kFirstFrameTarget, host_, failure);
    }
    if (failure.empty()) {
        failure = WritesFailure(startUpFrom,
                                firstFrame ? "the start-up and the first frame" : "the start-up");
    }
    if (!failure.empty()) {
        return Fail(plan_.failedReference, failure, false);
    }
    output_.ReleaseHeld();
    firstFrame_ = bus.Steps(frameFrom);
    // The chip answers what the start-up and the first frame leave set since
    // the last soft reset.
    for (const sim::RegisterWrite &reg : bus.LeftSet()) {
        leftSet_[reg.address] = reg.value;
    }
    return kExitOk;
}

std::vector<std::uint16_t> Run::SyncRegisters() {
    std::vector<std::uint16_t> registers;
    SnsRegsInfo table{};
    if (Drive([&] { return sim::host().Sensor()->pfn_cmos_get_sns_regs_info(&table); }) == 0) {
        for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
            registers.push_back(static_cast<std::uint16_t>(table.astEntries[i].u32Register));
        }
    }
    return registers;
}

bool Run::Attach(sim::FrameCycle &cycle, std::string &error) {
    if (!cycle.Attach(sim::host(), &host_.aeDefault)) {
        error = "the host holds no sensor or AE table";
        return false;
    }
    return true;
}

int Run::Stop() {
    output_.Drain();
    sim::host().Sensor()->pfn_sensor_exit();
    const std::int32_t unregistered = Drive([] { return sensor_unregister_callback(); });
    sim::bus().SetObserver({});
    output_.Restore();
    stopped_ = true;
    return unregistered == 0 ? kExitOk : ReportError(kExitFailed, "unregistration failed");
}

int Run::Finish(int code) {
    if (!plan_.silent) {
        output_.Pass();
    }
    if (FinishStream(out(), kExitOk, output_.WriteError()) != kExitOk ||
        FinishStream(stdout, kExitOk) != kExitOk) {
        return kExitFailed;
    }
    std::string error;
    return files_.Commit(error) ? code : ReportError(kExitFailed, error);
}

int RunTool(const RunPlan &plan, const std::function<int(Run &)> &running,
            const std::function<int(Run &)> &stopped) {
    Run run(plan);
    const std::function<int()> steps[] = {
        [&] { return run.Configure(); }, [&] { return run.StartSensor(); },
        [&] { return running ? running(run) : kExitOk; }, [&] { return run.Stop(); }};
    for (const std::function<int()> &step : steps) {
        if (const int code = step(); code != kExitOk) {
            return code;
        }
    }
    const int verdict = stopped ? stopped(run) : kExitOk;
    return run.failed_ ? verdict : run.Finish(verdict);
}

void RunEachSequence(const Request &base, const std::function<void(Run &)> &running,
                     const std::function<void(const Request &, Run &)> &stopped) {
    // The runs are the tool's own: the simulated sensor that other programs
    // share through the state file is left as the tool's run left it.
    const std::string state = sim::bus().StateFile();
    sim::bus().UseStateFile("");
    RunPlan plan;
    plan.start = Start::kStartUp;
    plan.failedReference = kExitBadArguments;
    plan.driverLinesToStandardError = true;
    plan.silent = true;
    for (const Request &request : SequenceRequests(base)) {
        plan.request = request;
        RunTool(
            plan,
            [&](Run &run) {
                running(run);
                return kExitOk;
            },
            [&](Run &run) {
                stopped(request, run);
                return kExitOk;
            });
    }
    sim::bus().UseStateFile(state);
}

}  // namespace ar0330::simcli

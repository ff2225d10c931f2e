// SPDX-License-Identifier: MIT
#include "driver_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ar0330/ar0330.h"
#include "output_file.h"
#include "same_file.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "write_tally.h"

namespace ar0330::simcli {

// Takes one run of the driver from its checks to the committed files. Configure refuses clashing
// outputs before it touches the simulated platform, redirects standard output, then registers and
// sets up the driver. A tool then calls the driver through Drive, lets the held lines out with
// Release or ReleaseIfWritesTook, and ends with Stop and Finish. Write only prepares files, which
// Finish commits after the streams have been checked. The simulated bus and host are reached
// through global accessors, and Configure resets both.
int DriverHarness::Fail(int code, const std::string &message) {
    output_.Drain();
    return ReportError(code, message);
}

int DriverHarness::Configure(const Options &o, const HarnessSettings &settings) {
    std::string error;
    // The outputs are one set: none reaches another's file or one the run
    // reads, and each can be written at the end; otherwise the run is
    // refused first.
    const std::vector<NamedFile> outputs = o.Outputs();
    std::vector<NamedFile> inputs = o.Inputs();
    if (const char *state = std::getenv(sim::kStateVariable); state != nullptr && *state != '\0') {
        inputs.push_back({"the state file", state});
    }
    // The program's own streams are written all along: a file that one of
    // them writes to must not be replaced under it at the end (where an
    // output is that stream, the output is the one checked).
    for (const char *stream : {"/dev/stdout", "/dev/stderr"}) {
        const int fd = OwnDescriptor(stream);
        const bool named = std::any_of(outputs.begin(), outputs.end(), [fd](const NamedFile &f) {
            // "-" counts as descriptor 1, so a run that writes its output to standard output does
            // not also list that stream as an input and refuse itself.
            return (f.path == "-" ? 1 : OwnDescriptor(f.path)) == fd;
        });
        if (!named) {
            inputs.push_back({fd == 1 ? "standard output" : "standard error", stream});
        }
    }
    if (!DistinctFiles(outputs, inputs, error)) {
        return ReportError(kExitBadArguments, error);
    }
    std::vector<std::string> paths;
    bool toStandardError = settings.driverLinesToStandardError;
    for (const NamedFile &output : outputs) {
        paths.push_back(output.path);
        toStandardError = toStandardError || output.path == "-";
    }
    if (!CheckOutputs(paths, error)) {
        return ReportError(kExitFailed, error);
    }
    // Once this has succeeded, errors go through Fail, which drains the driver's text before the
    // error line is reported.
    if (!output_.Open(error, toStandardError)) {
        return ReportError(kExitFailed, error);
    }
    // Put adds no prefix, and nothing has been drained yet, so the preamble comes out ahead of the
    // driver's lines.
    if (settings.preamble != nullptr) {
        output_.Put(settings.preamble);
    }
    if (settings.prefix != nullptr) {
        output_.SetPrefix(settings.prefix);
    }

    sim::bus().Reset();
    sim::host().Reset();
    const std::int32_t registered = Drive([] { return sensor_register_callback(); });
    // Each of the three tables is dereferenced below without another test, so a missing one must
    // end the run here.
    if (registered != 0 || !sim::host().Sensor() || !sim::host().Ae() || !sim::host().Awb()) {
        return Fail(kExitFailed, "registration with the host failed (status " +
                                     std::to_string(registered) + ")");
    }
    const SensorExpFunction &sensor = *sim::host().Sensor();
    const AeExpFunction &ae = *sim::host().Ae();

    sensor.pfn_sensor_global_init();
    sim::host().SelectWdrMode(o.request.wdrMode);
    host_.wdrMode = sim::host().WdrMode();
    ImageModeRequest request{o.request.width, o.request.height, o.request.fps};
    // Called outside Drive, so what it prints stays in the scratch file until the next drain; on a
    // refusal Discard picks it up and drops it with the held lines.
    if (sensor.pfn_cmos_set_image_mode(&request) != 0) {
        // Refused: nothing of the run goes out.
        output_.Discard();
        char text[96];
        std::snprintf(text, sizeof text, "unsupported mode: %ux%u at %g fps", o.request.width,
                      o.request.height, static_cast<double>(o.request.fps));
        return Fail(kExitBadArguments, text);
    }
    const bool defaults = Drive([&] {
        return sensor.pfn_cmos_get_isp_default(&host_.isp) == 0 &&
               sensor.pfn_cmos_get_isp_black_level(&host_.blackLevel) == 0 &&
               ae.pfn_cmos_get_ae_default(&host_.aeDefault) == 0 &&
               sim::host().Awb()->pfn_cmos_get_awb_default(&host_.awbDefault) == 0;
    });
    if (!defaults) {
        return Fail(kExitFailed, "the driver refused to give its defaults");
    }
    // The host sets the frame rate before the sensor starts.
    Drive([&] { ae.pfn_cmos_set_fps(o.request.fps, &host_.aeDefault); });
    return kExitOk;
}

void DriverHarness::Release() {
    output_.Release();
}

int DriverHarness::ReleaseIfWritesTook(std::size_t from, const char *what) {
    const WriteTally tally = TallyWrites(sim::bus().Log(), from);
    if (tally.failed != 0) {
        // Discard drains first, so lines still in the scratch file are dropped too.
        output_.Discard();
        return ReportError(kExitFailed, BusFailure(tally, what));
    }
    output_.ReleaseHeld();
    return kExitOk;
}

int DriverHarness::Stop() {
    output_.Drain();
    // Needs a Configure that registered the sensor table. What the exit prints is passed on by the
    // drain that ends the next Drive.
    sim::host().Sensor()->pfn_sensor_exit();
    const std::int32_t unregistered = Drive([] { return sensor_unregister_callback(); });
    sim::bus().SetObserver({});
    output_.Restore();
    return unregistered == 0 ? kExitOk : ReportError(kExitFailed, "unregistration failed");
}

bool DriverHarness::Write(const std::string &path, std::string text, std::string &error) {
    return files_.Prepare(path, std::move(text), error);
}

int DriverHarness::Finish(int code) {
    // WriteError carries a flush failure from earlier in the run, which a later flush with nothing
    // left to write might not show.
    if (FinishStream(out(), kExitOk, output_.WriteError()) != kExitOk ||
        FinishStream(stdout, kExitOk) != kExitOk) {
        return kExitFailed;
    }
    std::string error;
    if (!files_.Commit(error)) {
        return ReportError(kExitFailed, error);
    }
    return code;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "driver_setup.h"

#include <cstdio>

#include "ar0330/ar0330.h"
#include "sim_bus.h"
#include "sim_host.h"

namespace ar0330::simcli {

// Plays the host's part in one run against the shared sim::bus() and sim::host(). ConfigureDriver
// resets both, registers the driver, then makes its calls through the function tables the host
// holds after registration. StopDriver reaches the sensor through the same host state without
// checking it, so it may only follow a ConfigureDriver that got past registration.
int ConfigureDriver(const Options &o, DriverOutput &driver, HostSide &host, std::string &error) {
    sim::bus().Reset();
    sim::host().Reset();
    const std::int32_t registered = sensor_register_callback();
    driver.Drain();
    // A zero status is not enough: the three tables are dereferenced below, so a missing one has
    // to end the run here.
    if (registered != 0 || !sim::host().Sensor() || !sim::host().Ae() || !sim::host().Awb()) {
        error = "registration with the host failed (status " + std::to_string(registered) + ")";
        return kExitFailed;
    }
    const SensorExpFunction &sensor = *sim::host().Sensor();
    const AeExpFunction &ae = *sim::host().Ae();

    sensor.pfn_sensor_global_init();
    sensor.pfn_cmos_set_wdr_mode(o.wdrMode);
    ImageModeRequest request{o.width, o.height, o.fps};
    const std::int32_t modeResult = sensor.pfn_cmos_set_image_mode(&request);
    if (modeResult != 0) {
        // Refused: nothing of the run goes out.
        driver.Discard();
        char text[96];
        std::snprintf(text, sizeof text, "unsupported mode: %ux%u at %g fps", o.width, o.height,
                      static_cast<double>(o.fps));
        error = text;
        return kExitBadArguments;
    }
    // The && chain stops at the first getter that returns nonzero, leaving the later records in
    // `host` as they were.
    const bool defaults = sensor.pfn_cmos_get_isp_default(&host.isp) == 0 &&
                          sensor.pfn_cmos_get_isp_black_level(&host.blackLevel) == 0 &&
                          ae.pfn_cmos_get_ae_default(&host.aeDefault) == 0 &&
                          sim::host().Awb()->pfn_cmos_get_awb_default(&host.awbDefault) == 0;
    driver.Drain();
    if (!defaults) {
        error = "the driver refused to give its defaults";
        return kExitFailed;
    }
    // The host sets the frame rate before the sensor starts.
    ae.pfn_cmos_set_fps(o.fps, &host.aeDefault);
    driver.Drain();
    return kExitOk;
}

int StopDriver(DriverOutput &driver, std::string &error) {
    // Exit is reached through the host's table, so it is called while the registration still
    // stands.
    sim::host().Sensor()->pfn_sensor_exit();
    const std::int32_t unregistered = sensor_unregister_callback();
    driver.Drain();
    if (unregistered != 0) {
        error = "unregistration failed";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace ar0330::simcli

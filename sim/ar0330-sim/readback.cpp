// SPDX-License-Identifier: MIT
#include "readback.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "capture.h"
#include "driver_setup.h"
#include "i2ctransfer.h"
#include "modes.h"
#include "sim_bus.h"

namespace ar0330::simcli {
namespace {

// What the start-up leaves set on the chip since the last soft reset.
Capture LeftSet(const std::vector<ReplayStep> &steps) {
    std::vector<sim::RegisterWrite> writes;
    // Pauses set no register, so only the writes are passed on, in the order they were made.
    for (const ReplayStep &step : steps) {
        if (!step.pause) {
            writes.push_back({step.reg, step.value});
        }
    }
    Capture registers;
    for (const sim::RegisterWrite &reg : sim::chip::LeftSetBy(writes)) {
        registers[reg.address] = reg.value;
    }
    return registers;
}

// The driver configured and started on the simulated bus, its output held in
// the scratch file until the caller drains it.
class StartedSensor {
  public:
    // `prefix` set: the output is a shell script and the driver's lines
    // become comments in it.
    int Start(const Options &o, const char *prefix) {
        std::string error;
        if (!driver_.Open(error)) {
            return ReportError(kExitFailed, error);
        }
        // The #! line counts only as the very first line of a script, so it is written before the
        // driver is configured and has a chance to print.
        if (prefix != nullptr) {
            std::fputs("#!/bin/sh\n", driver_.out());
            driver_.SetPrefix(prefix);
        }
        const int code = ConfigureDriver(o, driver_, host_, error);
        if (code != kExitOk) {
            // Callers return without calling Stop when Start fails, so the held driver lines have
            // to be passed on here, ahead of the error.
            driver_.Drain();
            return ReportError(code, error);
        }
        sim::bus().SetRealSleep(o.realtime);
        steps_ = RunStartUp(o, host_);
        return kExitOk;
    }
    // Passes on the driver's lines, stops the sensor and unregisters.
    int Stop() {
        // The script commands write their text to out() before calling Stop, so the driver's held
        // lines follow the script as comments.
        driver_.Drain();
        std::string error;
        const int code = StopDriver(driver_, host_, error);
        return code == kExitOk ? kExitOk : ReportError(code, error);
    }
    std::FILE *out() const { return driver_.out(); }
    const std::vector<ReplayStep> &steps() const { return steps_; }

  private:
    DriverOutput driver_;
    HostSide host_;
    std::vector<ReplayStep> steps_;
};

// Reads the image mode from the driver's global and not from the options, so both callers use it
// only after Start has succeeded.
std::string ModeText(const Options &o) {
    char text[96];
    std::snprintf(text, sizeof text, "image mode %u (%s), %s",
                  static_cast<unsigned>(gu8SensorImageMode), ImageModeName(gu8SensorImageMode),
                  WdrModeName(o.wdrMode));
    return text;
}

}  // namespace

// Keeps pauses and four-byte writes from entry `from` onwards, in log order; any other operation,
// including a write of another length, is left out.
std::vector<ReplayStep> ReplayOf(const std::vector<sim::Operation> &log, std::size_t from) {
    std::vector<ReplayStep> steps;
    for (std::size_t i = from; i < log.size(); ++i) {
        const sim::Operation &op = log[i];
        if (op.op == sim::Op::kPause) {
            ReplayStep step;
            step.pause = true;
            // The seconds are widened to 64 bits before the multiplication, since 5 s is already
            // 5000000000 ns and would overflow 32 bits. 2 s and 500 ns give 2000000500.
            step.pauseNs = static_cast<std::uint64_t>(op.seconds) * 1000000000u +
                           static_cast<std::uint64_t>(op.nanoseconds);
            steps.push_back(step);
        } else if (op.op == sim::Op::kWrite && op.bytes.size() == 4) {
            ReplayStep step;
            // Both halves arrive low byte first: the bytes 12 30 E8 03 (hex) become register
            // 0x3012 with value 0x03E8, which is 1000.
            step.reg = static_cast<std::uint16_t>(op.bytes[0] | op.bytes[1] << 8);
            step.value = static_cast<std::uint16_t>(op.bytes[2] | op.bytes[3] << 8);
            steps.push_back(step);
        }
    }
    return steps;
}

std::vector<ReplayStep> RunStartUp(const Options &o, const HostSide &host) {
    // The log may already hold traffic from the configuration, so its length is noted first and
    // only what the start-up adds is replayed.
    const std::size_t from = sim::bus().LogSize();
    if (o.sequence != nullptr) {
        // A chosen sequence replaces the driver's own init entry, so the I2C set-up is called
        // explicitly before it.
        sensor_i2c_init();
        o.sequence();
    } else {
        host.sensor.pfn_sensor_init();
    }
    return ReplayOf(sim::bus().Log(), from);
}

int RunI2cTransfer(const Options &o) {
    StartedSensor sensor;
    const int code = sensor.Start(o, "# [driver] ");
    if (code != kExitOk) {
        return code;
    }
    char title[128];
    if (o.sequence != nullptr) {
        std::snprintf(title, sizeof title, "AR0330 start-up %s, replayed on /dev/i2c-%d",
                      o.sequenceName, o.i2cBus);
    } else {
        std::snprintf(
            title, sizeof title, "AR0330 start-up for image mode %u (%s), replayed on /dev/i2c-%d",
            static_cast<unsigned>(gu8SensorImageMode), ImageModeName(gu8SensorImageMode), o.i2cBus);
    }
    // The script gets every step, pauses and repeated writes included, in the order the start-up
    // made them; RunExpect uses the final register values instead.
    std::fputs(I2cTransferScript(sensor.steps(), o.i2cBus, sensor_i2c_addr, title).c_str(),
               sensor.out());
    return sensor.Stop();
}

int RunExpect(const Options &o) {
    StartedSensor sensor;
    const int code = sensor.Start(o, "# [driver] ");
    if (code != kExitOk) {
        return code;
    }
    const std::string title =
        "AR0330 read-back for " + ModeText(o) + ", from /dev/i2c-" + std::to_string(o.i2cBus);
    // LeftSet reduces the steps to one value per register, because a read-back can only show what
    // is there at the end.
    std::fputs(ReadBackScript(LeftSet(sensor.steps()), o.i2cBus, sensor_i2c_addr, title).c_str(),
               sensor.out());
    return sensor.Stop();
}

int RunCompare(const Options &o) {
    // A bad capture is refused before the platform is touched.
    Capture capture;
    std::string error;
    if (!ReadCapture(o.comparePath, capture, error)) {
        return ReportError(kExitBadArguments, error);
    }
    StartedSensor sensor;
    // No prefix is given, because the result is a plain report and not a script.
    int code = sensor.Start(o, nullptr);
    if (code != kExitOk) {
        return code;
    }
    const Capture meant = LeftSet(sensor.steps());
    // Stopping before the report is printed puts the driver's lines ahead of the table, and a
    // failed stop ends the command without one. The set in meant is a separate object and stays
    // usable.
    code = sensor.Stop();
    if (code != kExitOk) {
        return code;
    }

    std::FILE *out = sensor.out();
    std::fprintf(out, "AR0330 start-up of %s: %zu registers set, '%s' holds %zu\n",
                 ModeText(o).c_str(), meant.size(), o.comparePath.c_str(), capture.size());
    std::size_t matching = 0, differing = 0, missing = 0, extra = 0;
    auto m = meant.begin();
    auto c = capture.begin();
    // Walks both sets side by side, which relies on a Capture iterating in ascending address
    // order. With 0x3012 and 0x301A meant and 0x3012 and 0x3020 read, the first pair is compared
    // by value, then 0x301A is missing because it is below 0x3020, and 0x3020 is left over as
    // extra.
    while (m != meant.end() || c != capture.end()) {
        // The end checks come first, so neither iterator is dereferenced once its set has run out.
        if (c == capture.end() || (m != meant.end() && m->first < c->first)) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  missing\n", m->first, m->second);
            ++missing;
            ++m;
        } else if (m == meant.end() || c->first < m->first) {
            std::fprintf(out, "  0x%04X               read 0x%04X  extra\n", c->first, c->second);
            ++extra;
            ++c;
        } else {
            if (m->second != c->second) {
                std::fprintf(out, "  0x%04X  meant 0x%04X  read 0x%04X  differs\n", m->first,
                             m->second, c->second);
                ++differing;
            } else {
                ++matching;
            }
            ++m;
            ++c;
        }
    }
    std::fprintf(out, "%zu match, %zu differ, %zu missing, %zu extra\n", matching, differing,
                 missing, extra);
    std::fflush(out);
    // A register that was read but never meant fails the comparison just like a wrong or missing
    // value.
    return differing + missing + extra == 0 ? kExitOk : kExitFailed;
}

}  // namespace ar0330::simcli

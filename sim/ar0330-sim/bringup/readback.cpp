// SPDX-License-Identifier: MIT
#include "readback.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "capture.h"
#include "decimal.h"
#include "driver_harness.h"
#include "first_frame.h"
#include "i2ctransfer.h"
#include "made_for.h"
#include "mode_names.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "start_up_sequences.h"
#include "write_tally.h"

namespace ar0330::simcli {
namespace {

// A script for a board is one block, which the shell runs only once it has
// read the whole of it: a script cut short (a full disk, a pipe that broke)
// is a syntax error that runs no command, so no start-up is ever half
// replayed. Standard output may be a pipe, so the script cannot be written
// aside and renamed; the block holds whatever the output is. The block opens
// on the second line: a copy cut before it holds no command at all.
constexpr char kScriptOpening[] =
    "#!/bin/sh\n"
    "{\n"
    "# One block: the shell runs none of it unless it reads all of it.\n";
constexpr char kScriptClosing[] = "}\n";

// The driver configured and started on the simulated bus, followed by the
// host's first frame unless the options leave it out; the driver's output is
// held in the scratch file until the caller drains it. A start-up the bus
// failed any write of prints nothing.
class StartedSensor {
  public:
    // `prefix` set: the output is a shell script and the driver's lines
    // become comments in it.
    int Start(const Options &o, const char *prefix) {
        HarnessSettings settings;
        if (prefix != nullptr) {
            settings.preamble = kScriptOpening;
            settings.prefix = prefix;
        }
        int code = harness_.Configure(o, settings);
        if (code != kExitOk) {
            return code;
        }
        sim::bus().SetRealSleep(o.realtime);
        const std::size_t startFrom = sim::bus().LogSize();
        // What the start-up and the first frame print follows the script,
        // passed on at the stop.
        startUp_ = RunStartUp(o);
        const std::size_t frameFrom = sim::bus().LogSize();
        std::string error;
        if (o.request.firstFrame && !RunFirstFrame(o, harness_.host(), error)) {
            harness_.Release();
            return ReportError(kExitFailed, error);
        }
        code = harness_.ReleaseIfWritesTook(
            startFrom, o.request.firstFrame ? "the start-up and the first frame" : "the start-up");
        if (code != kExitOk) {
            return code;
        }
        firstFrame_ = sim::bus().Steps(frameFrom);
        // The chip answers what the start-up and the first frame leave set
        // since the last soft reset.
        for (const sim::RegisterWrite &reg : sim::bus().LeftSet()) {
            leftSet_[reg.address] = reg.value;
        }
        madeFor_ = MadeForOf(o, gu8SensorImageMode);
        return kExitOk;
    }
    // Passes on the driver's lines, stops the sensor and unregisters.
    int Stop() { return harness_.Stop(); }
    // Stops, closes the script's block after the driver's last lines and
    // finishes the run.
    int StopScript() {
        const int code = harness_.Stop();
        if (code != kExitOk) {
            return code;
        }
        std::fputs(kScriptClosing, harness_.out());
        return harness_.Finish(kExitOk);
    }
    int Finish(int code) { return harness_.Finish(code); }
    std::FILE *out() const { return harness_.out(); }
    const std::vector<sim::BusStep> &startUp() const { return startUp_; }
    const std::vector<sim::BusStep> &firstFrame() const { return firstFrame_; }
    const Capture &LeftSet() const { return leftSet_; }
    const MadeFor &madeFor() const { return madeFor_; }

  private:
    DriverHarness harness_;
    std::vector<sim::BusStep> startUp_;
    std::vector<sim::BusStep> firstFrame_;
    Capture leftSet_;
    MadeFor madeFor_;
};

std::string ModeText(const Options &o) {
    char text[96];
    std::snprintf(text, sizeof text, "image mode %u (%s), %s",
                  static_cast<unsigned>(gu8SensorImageMode), ImageModeName(gu8SensorImageMode),
                  WdrModeName(o.request.wdrMode));
    return text;
}

Board BoardOf(const Options &o) {
    return Board{o.i2cBus, sensor_i2c_addr, sim::chip::kChipVersion, sim::chip::kChipVersionValue};
}

}  // namespace

std::vector<sim::BusStep> RunStartUp(const Options &o) {
    const std::size_t from = sim::bus().LogSize();
    void (*sequence)(void) = nullptr;
    if (o.request.sequence != nullptr && FindSequence(o.request.sequence, &sequence) != nullptr) {
        sensor_i2c_init();
        sequence();
    } else {
        sim::host().Sensor()->pfn_sensor_init();
    }
    return sim::bus().Steps(from);
}

namespace {

// A script for the board, after the sensor's start-up: its header names what
// it is (`what`, `onBus` the bus), the mode and the request it was made for;
// `body` gives its commands.
template <typename Body>
int RunBoardScript(const Options &o, const char *what, const char *onBus, Body body) {
    StartedSensor sensor;
    const int code = sensor.Start(o, "# [driver] ");
    if (code != kExitOk) {
        return code;
    }
    const std::string head = std::string("# AR0330 ") + what + " for " + ModeText(o) + ", " +
                             onBus + " /dev/i2c-" + std::to_string(o.i2cBus) + "\n" +
                             MadeForLines(sensor.madeFor());
    const Board board = BoardOf(o);
    std::fputs(ScriptStart(board, head).c_str(), sensor.out());
    std::fputs(body(board, sensor, head).c_str(), sensor.out());
    return sensor.StopScript();
}

}  // namespace

int RunI2cTransfer(const Options &o) {
    return RunBoardScript(o, "start-up", "replayed on",
                          [](const Board &board, const StartedSensor &sensor, const std::string &) {
                              return I2cTransferScript(board, sensor.startUp(),
                                                       sensor.firstFrame());
                          });
}

int RunExpect(const Options &o) {
    return RunBoardScript(
        o, "read-back", "from",
        [](const Board &board, const StartedSensor &sensor, const std::string &head) {
            return ReadBackScript(board, sensor.LeftSet(), head);
        });
}

int RunCompare(const Options &options) {
    // A bad capture is refused before the platform is touched.
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    if (!ReadCapture(options.comparePath, capture, error, &comments)) {
        return UsageError(error);
    }
    Options o = options;
    if (!TakeCaptureHeader(o.comparePath, comments, o, error)) {
        return UsageError(error);
    }
    // A read-back that read nothing (a failed chip check, a broken pipe) is
    // no board whose registers are all missing.
    if (capture.empty()) {
        return UsageError(NoRegisterLine(o.comparePath));
    }
    StartedSensor sensor;
    int code = sensor.Start(o, nullptr);
    if (code != kExitOk) {
        return code;
    }
    const Capture meant = sensor.LeftSet();
    code = sensor.Stop();
    if (code != kExitOk) {
        return code;
    }

    std::FILE *out = sensor.out();
    std::fprintf(out, "AR0330 %s of %s, at %s fps: %zu registers set, '%s' holds %zu\n",
                 o.request.firstFrame ? "start-up and first frame" : "start-up",
                 ModeText(o).c_str(), sim::ShownNumber(o.request.fps).c_str(), meant.size(),
                 o.comparePath.c_str(), capture.size());
    auto ignored = [&o](std::uint16_t reg) {
        return std::find(o.ignore.begin(), o.ignore.end(), reg) != o.ignore.end();
    };
    std::size_t matching = 0, differing = 0, missing = 0, extra = 0;
    auto m = meant.begin();
    auto c = capture.begin();
    while (m != meant.end() || c != capture.end()) {
        const bool onlyMeant = c == capture.end() || (m != meant.end() && m->first < c->first);
        const bool onlyRead = !onlyMeant && (m == meant.end() || c->first < m->first);
        const std::uint16_t reg = onlyMeant ? m->first : c->first;
        if (ignored(reg)) {
            // Listed below with the others left out.
        } else if (onlyMeant) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  missing\n", m->first, m->second);
            ++missing;
        } else if (onlyRead) {
            std::fprintf(out, "  0x%04X               read 0x%04X  extra\n", c->first, c->second);
            ++extra;
        } else if (m->second != c->second) {
            std::fprintf(out, "  0x%04X  meant 0x%04X  read 0x%04X  differs\n", m->first, m->second,
                         c->second);
            ++differing;
        } else {
            ++matching;
        }
        m = onlyRead ? m : std::next(m);
        c = onlyMeant ? c : std::next(c);
    }
    for (const std::uint16_t reg : o.ignore) {
        const auto mi = meant.find(reg);
        const auto ci = capture.find(reg);
        char meantText[16] = "-";
        char readText[16] = "-";
        if (mi != meant.end()) {
            std::snprintf(meantText, sizeof meantText, "0x%04X", mi->second);
        }
        if (ci != capture.end()) {
            std::snprintf(readText, sizeof readText, "0x%04X", ci->second);
        }
        std::fprintf(out, "  0x%04X  meant %-6s  read %-6s  ignored\n", reg, meantText, readText);
    }
    std::fprintf(out, "%zu match, %zu differ, %zu missing, %zu extra", matching, differing, missing,
                 extra);
    if (!o.ignore.empty()) {
        std::fprintf(out, ", %zu ignored", o.ignore.size());
    }
    std::fputs("\n", out);
    // Registers the start-up leaves alone say nothing about it: a capture
    // that only adds some still matches.
    return sensor.Finish(differing + missing == 0 ? kExitOk : kExitFailed);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// ar0330-sim decode: a capture or a state file explained in the sensor's
// terms. The registers with a role in the chip model become the window, the
// frame and line length, the integration time (also in milliseconds, at the
// line rate the driver's AE gives the mode), the gains as factors and the
// reset and streaming state; every other register is listed as it is.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "capture_file.h"
#include "decimal.h"
#include "driver_harness.h"
#include "format.h"
#include "mode_names.h"
#include "register_line.h"
#include "sensor/image_modes.h"

namespace ar0330::simcli {
namespace {

namespace chip = sim::chip;

struct DecodeOptions {
    RequestOptions request;  // the parts it does not name come from the header
    std::string path;        // the capture, "-" for standard input
};

using Values = std::vector<std::uint16_t>;

void Row(std::FILE *out, const char *what, const std::string &text) {
    std::fprintf(out, "  %-17s %s\n", what, text.c_str());
}

// The registers with a role in the chip model, a row each, then every other
// register as it is.
void Explain(std::FILE *out, const Capture &capture, const HostSide &host) {
    std::set<std::uint16_t> used;
    // The row of a role, from the values of its registers where the file
    // holds all of them (no row where `text` gives none), else a row that
    // says they are not in it.
    auto role = [&](const char *what, const Values &regs, auto text, bool absentShown = true) {
        Values values;
        for (const std::uint16_t reg : regs) {
            if (const auto found = capture.find(reg); found != capture.end()) {
                values.push_back(found->second);
            }
        }
        if (values.size() < regs.size()) {
            if (absentShown) {
                Row(out, what, "not in the file");
            }
            return;
        }
        used.insert(regs.begin(), regs.end());
        if (const std::string shown = text(values); !shown.empty()) {
            Row(out, what, shown);
        }
    };
    const double lineRate = host.LineRate();
    const Values window = {chip::kXAddrStart, chip::kXAddrEnd, chip::kYAddrStart, chip::kYAddrEnd};
    chip::Window w;
    role("window", window, [&w](const Values &v) {
        w.firstColumn = v[0];
        w.lastColumn = v[1];
        w.firstRow = v[2];
        w.lastRow = v[3];
        return Format("%dx%d, columns %u-%u, rows %u-%u", w.Width(), w.Height(), v[0], v[1], v[2],
                      v[3]);
    });
    // The image mode the window above is the window of, where that is not
    // the mode the timing is read for.
    role(
        "note", window,
        [&](const Values &) -> std::string {
            const ImageMode *record = FindImageMode(host.imageMode);
            if (record == nullptr || (static_cast<int>(record->window.Width()) == w.Width() &&
                                      static_cast<int>(record->window.Height()) == w.Height())) {
                return "";
            }
            const ImageMode *other = ModeStarting(w.Width(), w.Height(), host.imageMode);
            return other == nullptr
                       ? Format("no image mode starts a %dx%d window", w.Width(), w.Height())
                       : Format(
                             "a %dx%d window is what image mode %u (%s) starts: --size %dx%d "
                             "reads the timing of that mode",
                             w.Width(), w.Height(), other->mode, ImageModeName(other->mode).c_str(),
                             w.Width(), w.Height());
        },
        false);
    role("frame length", {chip::kFrameLengthLines}, [&](const Values &v) {
        return v[0] == 0 ? Format("0 lines")
                         : Format("%u lines, %.2f fps at the line rate", v[0], lineRate / v[0]);
    });
    role("line length", {chip::kLineLengthPck},
         [](const Values &v) { return Format("%u pixel clocks", v[0]); });
    role("integration time", {chip::kCoarseIntegrationTime}, [&](const Values &v) {
        return Format("%u lines, %.3f ms at the line rate", v[0], 1000.0 * v[0] / lineRate);
    });
    role("analog gain", {chip::kAnalogGain}, [](const Values &v) {
        return chip::IsAnalogGainCode(v[0])
                   ? Format("%.3fx (code 0x%04X)", chip::AnalogGainOfCode(v[0]), v[0])
                   : Format("code 0x%04X is not an analog gain code of the chip", v[0]);
    });
    role("digital gain", {chip::kGlobalGain}, [](const Values &v) {
        return Format("%.3fx (0x%04X, 0x%04X is 1x)", chip::DigitalGainOf(v[0]), v[0],
                      chip::kDigitalGainUnit);
    });
    role("reset register", {chip::kResetRegister}, [](const Values &v) {
        return Format("0x%04X: %s, %s, other bits 0x%04X", v[0],
                      (v[0] & chip::kStreamBit) != 0 ? "streaming" : "not streaming",
                      (v[0] & chip::kResetBit) != 0 ? "soft reset bit set" : "not in reset",
                      v[0] & ~(chip::kStreamBit | chip::kResetBit));
    });
    role(
        "chip version", {chip::kChipVersion},
        [](const Values &v) {
            return Format("0x%04X%s", v[0],
                          v[0] == chip::kChipVersionValue ? ", an AR0330" : ", not an AR0330");
        },
        false);
    std::fprintf(out, "other registers: %zu\n", capture.size() - used.size());
    for (const auto &[reg, value] : capture) {
        if (used.count(reg) == 0) {
            std::fprintf(out, "  %s\n", sim::WriteRegisterLine(reg, value).c_str());
        }
    }
}

// The exit status: 2 for a file that does not read.
int RunDecode(const DecodeOptions &options) {
    Capture capture;
    RequestOptions o = options.request;
    const std::string &path = options.path;
    std::string assumed;
    if (const int code = ReadCaptureFile(path, capture, o, assumed)) {
        return code;
    }
    // The line rate is the one the driver's AE gives the requested mode.
    RunPlan plan;
    plan.request = o.request;
    plan.inputs = {{"the capture", path}};
    return RunTool(plan, [&](Run &run) {
        const HostSide &host = run.host();
        std::FILE *out = run.out();
        std::fprintf(out, "AR0330 registers in '%s': %zu\n", path.c_str(), capture.size());
        Row(out, "mode",
            Format("%s, at %s fps: %.0f lines/s", host.ModeText().c_str(),
                   sim::ShownNumber(o.request.fps).c_str(), host.LineRate()));
        for (const std::string &note : {ImageModeNote(host.imageMode), assumed}) {
            if (!note.empty()) {
                Row(out, "note", note);
            }
        }
        Explain(out, capture, host);
        return kExitOk;
    });
}

}  // namespace

void AddDecodeTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<DecodeOptions>();
    CLI::App *decode = app.add_subcommand(
        "decode",
        "A capture or a state file explained. Window, frame and line length, integration time, "
        "gains, reset and streaming, and every other register as it is, for the request in "
        "the capture's header where the options name none.");
    decode->footer(CaptureFormat() +
                   "\nExit status: 0 on success, 2 for bad options or a bad capture file (one "
                   "with no register line too).");
    AddFile(*decode, "FILE", "the capture, \"-\" for standard input", o->path)->required();
    AddRequestOptions(*decode, o->request);
    decode->callback([o, &status] { status = RunDecode(*o); });
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "decode.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "ar0330_chip.h"
#include "capture.h"
#include "decimal.h"
#include "driver_harness.h"
#include "made_for.h"
#include "mode_names.h"
#include "register_line.h"
#include "same_file.h"
#include "sensor/image_modes.h"

namespace ar0330::simcli {
namespace {

namespace chip = sim::chip;

// The registers of a file, and which of them the explanation used.
class Registers {
  public:
    explicit Registers(const Capture &capture) : capture_(capture) {}
    bool Has(std::uint16_t reg) const { return capture_.count(reg) != 0; }
    // Has() first.
    std::uint16_t Take(std::uint16_t reg) {
        // Reading marks the register as used. A row that goes through here therefore keeps its
        // register out of the raw list at the end of RunDecode.
        used_.insert(reg);
        return capture_.at(reg);
    }
    // Only looks and marks nothing, so a group with one register missing stays unused and its
    // remaining registers still appear in the raw list.
    bool HasAll(std::initializer_list<std::uint16_t> regs) const {
        for (std::uint16_t reg : regs) {
            if (!Has(reg)) {
                return false;
            }
        }
        return true;
    }
    bool Used(std::uint16_t reg) const { return used_.count(reg) != 0; }

  private:
    // A reference, not a copy: the capture must outlive this object. In RunDecode it is a local
    // declared before the call that builds this object.
    const Capture &capture_;
    std::set<std::uint16_t> used_;
};

// The label is left-aligned and padded to 17 characters, so the values line up as long as no label
// is longer. "integration time", with 16, still fits.
void Row(std::FILE *out, const char *what, const std::string &text) {
    std::fprintf(out, "  %-17s %s\n", what, text.c_str());
}

// Declared apart from the definition because GCC does not accept the attribute on a definition. It
// has the compiler check the arguments from the second on against the format string.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
    // Holds 159 characters and the terminator. vsnprintf cuts longer text short without an error,
    // so a new or longer message has to fit.
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

constexpr char kAbsent[] = "not in the file";

// The image mode that starts a window of this size, other than `mode`.
const ImageMode *ModeStarting(int width, int height, unsigned mode) {
    for (const ImageMode &m : kImageModes) {
        // The window and the mode's largest picture must both equal the size. A mode with the same
        // window but a different maximum is passed over, and the first match in table order wins.
        if (m.mode != mode && static_cast<int>(m.window.Width()) == width &&
            static_cast<int>(m.window.Height()) == height && m.maxWidth == width &&
            m.maxHeight == height) {
            return &m;
        }
    }
    return nullptr;
}

// The window, and the image mode it is the window of where that is not the
// mode the timing is read for.
void ExplainWindow(std::FILE *out, Registers &r, unsigned mode) {
    // All or nothing: a width or height needs both of its ends, so one missing address replaces
    // the whole row.
    if (!r.HasAll({chip::kXAddrStart, chip::kXAddrEnd, chip::kYAddrStart, chip::kYAddrEnd})) {
        Row(out, "window", kAbsent);
        return;
    }
    chip::Window w;
    w.firstColumn = r.Take(chip::kXAddrStart);
    w.lastColumn = r.Take(chip::kXAddrEnd);
    w.firstRow = r.Take(chip::kYAddrStart);
    w.lastRow = r.Take(chip::kYAddrEnd);
    Row(out, "window",
        Format("%dx%d, columns %u-%u, rows %u-%u", w.Width(), w.Height(), w.firstColumn,
               w.lastColumn, w.firstRow, w.lastRow));
    const ImageMode *record = FindImageMode(mode);
    // Only sizes are compared. A window of the mode's size at another position gets no note, and
    // neither does a mode without a record.
    if (record != nullptr && (static_cast<int>(record->window.Width()) != w.Width() ||
                              static_cast<int>(record->window.Height()) != w.Height())) {
        const ImageMode *other = ModeStarting(w.Width(), w.Height(), mode);
        Row(out, "note",
            other == nullptr
                ? Format("no image mode starts a %dx%d window", w.Width(), w.Height())
                : Format("a %dx%d window is what image mode %u (%s) starts: --size %dx%d reads "
                         "the timing of that mode",
                         w.Width(), w.Height(), other->mode, ImageModeName(other->mode).c_str(),
                         w.Width(), w.Height()));
    }
}

void ExplainTiming(std::FILE *out, Registers &r, double lineRate) {
    if (r.Has(chip::kFrameLengthLines)) {
        const unsigned lines = r.Take(chip::kFrameLengthLines);
        // Zero lines has no frame rate, and the division would print an infinity. Otherwise, at
        // 30000 lines a second, a frame of 1000 lines reads as 30.00 fps.
        Row(out, "frame length",
            lines == 0 ? Format("0 lines")
                       : Format("%u lines, %.2f fps at the line rate", lines, lineRate / lines));
    } else {
        Row(out, "frame length", kAbsent);
    }
    Row(out, "line length",
        r.Has(chip::kLineLengthPck) ? Format("%u pixel clocks", r.Take(chip::kLineLengthPck))
                                    : kAbsent);
    if (r.Has(chip::kCoarseIntegrationTime)) {
        const unsigned lines = r.Take(chip::kCoarseIntegrationTime);
        // Lines over lines per second gives seconds, and the factor 1000 turns them into
        // milliseconds: 500 lines at 50000 lines a second is 10.000 ms.
        Row(out, "integration time",
            Format("%u lines, %.3f ms at the line rate", lines, 1000.0 * lines / lineRate));
    } else {
        Row(out, "integration time", kAbsent);
    }
}

void ExplainGains(std::FILE *out, Registers &r) {
    if (r.Has(chip::kAnalogGain)) {
        const std::uint16_t code = r.Take(chip::kAnalogGain);
        // The code is checked before it is converted, so no factor is shown for a value the chip
        // model does not recognise. Either way the register counts as used, and the raw code is in
        // the row.
        Row(out, "analog gain",
            chip::IsAnalogGainCode(code)
                ? Format("%.3fx (code 0x%04X)", chip::AnalogGainOfCode(code), code)
                : Format("code 0x%04X is not an analog gain code of the chip", code));
    } else {
        Row(out, "analog gain", kAbsent);
    }
    if (r.Has(chip::kGlobalGain)) {
        const std::uint16_t value = r.Take(chip::kGlobalGain);
        Row(out, "digital gain",
            Format("%.3fx (0x%04X, 0x%04X is 1x)", chip::DigitalGainOf(value), value,
                   chip::kDigitalGainUnit));
    } else {
        Row(out, "digital gain", kAbsent);
    }
}

void ExplainControl(std::FILE *out, Registers &r) {
    if (r.Has(chip::kResetRegister)) {
        const std::uint16_t value = r.Take(chip::kResetRegister);
        // What remains after the two bits named in the row, so that no set bit of the register
        // goes unreported.
        const std::uint16_t rest = value & ~(chip::kStreamBit | chip::kResetBit);
        Row(out, "reset register",
            Format("0x%04X: %s, %s, other bits 0x%04X", value,
                   (value & chip::kStreamBit) != 0 ? "streaming" : "not streaming",
                   (value & chip::kResetBit) != 0 ? "soft reset bit set" : "not in reset", rest));
    } else {
        Row(out, "reset register", kAbsent);
    }
    // Unlike the other rows, this one has no "not in the file" branch: without the register,
    // nothing is printed.
    if (r.Has(chip::kChipVersion)) {
        const std::uint16_t version = r.Take(chip::kChipVersion);
        Row(out, "chip version",
            Format("0x%04X%s", version,
                   version == chip::kChipVersionValue ? ", an AR0330" : ", not an AR0330"));
    }
}

}  // namespace

int RunDecode(const DecodeOptions &options) {
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    // A working copy, since the options are const and the header supplies the parts they leave
    // open. Use o from here on, not options.request.
    RequestOptions o = options.request;
    const std::string &path = options.path;
    const std::vector<NamedFile> inputs{{"the capture", path}};
    bool headerFound = false;
    // The order matters: the chain stops at the first failure, whose message is the one reported,
    // and the header step needs the comments that ReadCapture collects.
    if (!NotOwnOutput(inputs, error) || !ReadCapture(path, capture, error, &comments) ||
        !TakeCaptureHeader(path, comments, o, error, &headerFound)) {
        return UsageError(error);
    }
    // Nothing to explain is not an explanation: an empty file, a header alone.
    if (capture.empty()) {
        return UsageError(NoRegisterLine(path));
    }
    // The line rate is the one the driver's AE gives the requested mode.
    RunPlan plan;
    plan.request = o.request;
    plan.inputs = inputs;
    return RunTool(plan, [&](Run &run) {
        const double lineRate = run.host().LineRate();
        std::FILE *out = run.out();
        std::fprintf(out, "AR0330 registers in '%s': %zu\n", path.c_str(), capture.size());
        Row(out, "mode",
            Format("%s, at %s fps: %.0f lines/s", run.host().ModeText().c_str(),
                   sim::ShownNumber(o.request.fps).c_str(), lineRate));
        if (const std::string note = ImageModeNote(run.host().imageMode); !note.empty()) {
            Row(out, "note", note);
        }
        if (const std::string assumed = AssumedRequest(path, headerFound, o); !assumed.empty()) {
            Row(out, "note", assumed);
        }
        // One object serves all four Explain calls, so its used set is complete only after the
        // last of them. The count and the list below depend on that.
        Registers registers(capture);
        ExplainWindow(out, registers, run.host().imageMode);
        ExplainTiming(out, registers, lineRate);
        ExplainGains(out, registers);
        ExplainControl(out, registers);
        // Counted in a pass of its own because the total is printed ahead of the list. With 12
        // registers of which 9 were taken, it prints 3 and then those three lines.
        std::size_t others = 0;
        for (const auto &entry : capture) {
            others += registers.Used(entry.first) ? 0 : 1;
        }
        std::fprintf(out, "other registers: %zu\n", others);
        for (const auto &[reg, value] : capture) {
            if (!registers.Used(reg)) {
                std::fprintf(out, "  %s\n", sim::WriteRegisterLine(reg, value).c_str());
            }
        }
        return kExitOk;
    });
}

}  // namespace ar0330::simcli

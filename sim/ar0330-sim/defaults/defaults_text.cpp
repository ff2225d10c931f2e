// SPDX-License-Identifier: MIT
#include "defaults_text.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "ar0330/ar0330.h"
#include "ar0330_chip.h"
#include "decimal.h"
#include "driver_harness.h"
#include "mode_names.h"
#include "sensor/again_table.h"

// A macro's value as text.
#define AR0330_SIM_TEXT_OF(value) #value
// The extra level lets the argument expand before # is applied; AR0330_SIM_TEXT_OF used directly
// would give the macro's name. The result is a string literal, so it can be joined to its
// neighbours inside the constexpr table below.
#define AR0330_SIM_TEXT(macro) AR0330_SIM_TEXT_OF(macro)

namespace ar0330::simcli {
namespace {

using sim::ShownNumber;

// Matrix elements are sign-magnitude, 256 = 1.
int SignMagnitude(std::uint16_t word) {
    // Bit 15 is the sign and the low 15 bits are the size. 0x8040 gives 64, then -64, which is
    // -0.25 at 256 = 1; read as two's complement the same word would be -32704. 0x8000 comes out
    // as plain 0.
    const int magnitude = word & 0x7FFF;
    return (word & 0x8000) ? -magnitude : magnitude;
}

// --- Text ------------------------------------------------------------------

void Row(std::FILE *out, const char *label, const char *field, const std::string &value) {
    // The widths are minimums: a longer label or field is printed whole and pushes the rest of its
    // line to the right. Callers pass an empty label for a row that continues the group above it.
    std::fprintf(out, "  %-28s %-20s %s\n", label, field, value.c_str());
}

template <typename T, std::size_t N>
std::string List(const T (&values)[N]) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        text += (i ? " " : "") + ShownNumber(values[i]);
    }
    return text;
}

template <std::size_t N>
std::string Hex(const std::uint8_t (&bytes)[N]) {
    std::string text;
    // Two hex digits and the terminating zero need three bytes, so a byte always fits.
    char item[4];
    for (std::size_t i = 0; i < N; ++i) {
        std::snprintf(item, sizeof item, "%02X", bytes[i]);
        // One operand has to be a std::string here, since two character pointers cannot be added.
        text += (i ? " " : "") + std::string(item);
    }
    return text;
}

// A curve as its points, 16 a line behind the index of the first.
template <typename T, std::size_t N>
void Points(std::FILE *out, const char *label, const char *field, std::uint32_t present,
            const T (&points)[N]) {
    // An absent curve takes one row, and its array is not read at all.
    if (present == 0) {
        Row(out, label, field, "absent (bPresent 0)");
        return;
    }
    Row(out, label, field,
        std::to_string(N) + " points, " + ShownNumber(points[0]) + " to " +
            ShownNumber(points[N - 1]));
    // The inner loop also stops at N, so a length that is no multiple of 16 ends in a short line:
    // 40 points give lines starting at 0, 16 and 32, the last with 8 points. Five columns hold any
    // 16-bit value.
    for (std::size_t i = 0; i < N; i += 16) {
        std::fprintf(out, "    %3zu:", i);
        for (std::size_t k = i; k < i + 16 && k < N; ++k) {
            std::fprintf(out, " %5s", ShownNumber(points[k]).c_str());
        }
        std::fprintf(out, "\n");
    }
}

// How a whole number of the AE record reads.
enum class Unit { kPlain, kLines, kAnalogGain, kDigitalGain };

// Returns the number with its meaning beside it: 1000 lines at 40000 lines a second read "1000
// lines (25.000 ms)". The local buffer is copied into the returned string, so nothing points to it
// afterwards.
std::string InUnit(std::uint32_t value, Unit unit, double lineRate) {
    char text[48];
    switch (unit) {
        case Unit::kLines:
            // The factor 1000.0 makes the product a double, so a large line count cannot wrap
            // around in 32 bits. A line rate that is not above zero shows 0.000 ms, which avoids a
            // division by zero.
            std::snprintf(text, sizeof text, "%u %s (%.3f ms)", static_cast<unsigned>(value),
                          value == 1 ? "line" : "lines",
                          lineRate > 0 ? value * 1000.0 / lineRate : 0.0);
            return text;
        case Unit::kAnalogGain:
        case Unit::kDigitalGain:
            // The AE interface's unit; the digital gain register's own unit.
            std::snprintf(text, sizeof text, "%u (%.4gx)", static_cast<unsigned>(value),
                          unit == Unit::kAnalogGain ? value / double{AR0330_AE_GAIN_UNIT}
                                                    : sim::chip::DigitalGainOf(value));
            return text;
        // Plain numbers leave the switch for the common return. With no default label, a compiler
        // can warn when a new Unit has no case.
        case Unit::kPlain:
            break;
    }
    return ShownNumber(value);
}

// The AE record's limits in the order a tuner reads them: a whole number with
// its unit, or a real one.
struct AeRow {
    // An empty label continues the group of the row before it.
    const char *label;
    const char *field;
    // Exactly one of whole and real must be set. PrintDefaults tests real first and otherwise goes
    // through whole without a check, so a row with both null would be undefined behaviour.
    std::uint32_t AeSensorDefault::*whole;
    float AeSensorDefault::*real;
    // Applied to whole numbers only; a row with real set ignores it.
    Unit unit;
};

// Pointers to members let one loop print the record, and the order here is the order of the
// output. Of the kDigitalGain rows only the first may carry a label, because the loop replaces
// every non-empty label of that unit with one that names the register's unit.
constexpr AeRow kAeRows[] = {
    {"frame length at the rate", "u32BaseFrameLines", &AeSensorDefault::u32BaseFrameLines, nullptr,
     Unit::kLines},
    {"current frame length", "u32FrameLines", &AeSensorDefault::u32FrameLines, nullptr,
     Unit::kLines},
    {"longest frame", "u32FrameLinesLimit", &AeSensorDefault::u32FrameLinesLimit, nullptr,
     Unit::kLines},
    {"integration time", "u32IntTimeMin", &AeSensorDefault::u32IntTimeMin, nullptr, Unit::kLines},
    {"", "u32IntTimeMax", &AeSensorDefault::u32IntTimeMax, nullptr, Unit::kLines},
    {"", "u32IntTimeOuterMin", &AeSensorDefault::u32IntTimeOuterMin, nullptr, Unit::kLines},
    {"", "u32IntTimeOuterMax", &AeSensorDefault::u32IntTimeOuterMax, nullptr, Unit::kLines},
    {"", "u32IntTimeStep", &AeSensorDefault::u32IntTimeStep, nullptr, Unit::kLines},
    {"", "f32IntTimeAccuracy", nullptr, &AeSensorDefault::f32IntTimeAccuracy, Unit::kPlain},
    {"", "u32IntTimeParam", &AeSensorDefault::u32IntTimeParam, nullptr, Unit::kPlain},
    {"analog gain, " AR0330_SIM_TEXT(AR0330_AE_GAIN_UNIT) " = 1x", "u32AgainMin",
     &AeSensorDefault::u32AgainMin, nullptr, Unit::kAnalogGain},
    {"", "u32AgainMax", &AeSensorDefault::u32AgainMax, nullptr, Unit::kAnalogGain},
    {"", "u32AgainOuterMin", &AeSensorDefault::u32AgainOuterMin, nullptr, Unit::kAnalogGain},
    {"", "u32AgainOuterMax", &AeSensorDefault::u32AgainOuterMax, nullptr, Unit::kAnalogGain},
    {"", "u32AgainStep", &AeSensorDefault::u32AgainStep, nullptr, Unit::kPlain},
    {"", "f32AgainAccuracy", nullptr, &AeSensorDefault::f32AgainAccuracy, Unit::kPlain},
    {"digital gain", "u32DgainMin", &AeSensorDefault::u32DgainMin, nullptr, Unit::kDigitalGain},
    {"", "u32DgainMax", &AeSensorDefault::u32DgainMax, nullptr, Unit::kDigitalGain},
    {"", "u32DgainOuterMin", &AeSensorDefault::u32DgainOuterMin, nullptr, Unit::kDigitalGain},
    {"", "u32DgainOuterMax", &AeSensorDefault::u32DgainOuterMax, nullptr, Unit::kDigitalGain},
    {"", "u32DgainStep", &AeSensorDefault::u32DgainStep, nullptr, Unit::kPlain},
    {"", "f32DgainAccuracy", nullptr, &AeSensorDefault::f32DgainAccuracy, Unit::kPlain},
};

// What WDR adds to the AE: two exposures a frame, the long one bounded as a
// linear frame's, the short one as cmos_get_int_time_max gives it for the
// ratio of the two, so that the long fits the frame.
void PrintWdrPair(std::FILE *out, const HostSide &h, double lineRate) {
    // Called for a WDR mode only. It prints bounds already held in the host side and works out
    // none itself.
    std::fprintf(out,
                 "\nWDR exposure pair (cmos_update_int_time twice a frame, the long exposure "
                 "first, then the short)\n");
    Row(out, "longest long exposure", "u32IntTimeMax",
        InUnit(h.aeDefault.u32IntTimeMax, Unit::kLines, lineRate));
    // Emptied after the first row, so the further ratios line up under one label.
    const char *label = "longest short exposure";
    for (const HostSide::ShortExposure &e : h.shortExposures) {
        // Ratios are counted in 64ths: 1024 is 16:1, and the short exposure may then take a
        // sixteenth of the lines left after the margin.
        const std::string field =
            "ratio " + std::to_string(e.ratio) + " (" + std::to_string(e.ratio / 64) + ":1)";
        Row(out, label, field.c_str(), InUnit(e.intTimeMax, Unit::kLines, lineRate));
        label = "";
    }
    // Explains the rows above and does not produce them: they come from shortExposures, and only
    // the margin is filled in here. A change to the driver's formula has to be repeated in this
    // text.
    std::fprintf(out,
                 "    the short one's bound as cmos_get_int_time_max gives it: (u32FrameLines - "
                 "%u) x 64 / ratio\n",
                 static_cast<unsigned>(h.IntegrationMargin()));
}

// The driver's analog gain steps: the AE's gain of each, the code written to
// the sensor for it, and the gain the chip gives that code (as decode and
// the wire report show it).
void PrintGainSteps(std::FILE *out) {
    std::fprintf(out,
                 "\nAnalog gain steps (cmos_calc_again rounds down to a step, cmos_update_gains "
                 "writes its code to 0x%04X)\n",
                 sim::chip::kAnalogGain);
    const std::string gain = "AE gain, " + ShownNumber(AR0330_AE_GAIN_UNIT) + " = 1x";
    // The spacing matches the row format below, where the code takes six characters and the gain
    // column is padded to 20. Both format strings have to change together.
    std::fprintf(out, "  step  code    %-20s on the chip\n", gain.c_str());
    for (std::size_t i = 0; i < kAgainSteps; ++i) {
        const AgainStep &step = kAgainTable[i];
        // Gain and factor are joined into one string first, so that the padding applies to the
        // pair as a single column.
        char text[24];
        std::snprintf(text, sizeof text, "%u (%.3fx)", static_cast<unsigned>(step.gain),
                      step.gain / double{AR0330_AE_GAIN_UNIT});
        // The last column is derived from the code and the one before it from the table's gain, so
        // a step whose code does not give its gain shows up as two different factors.
        std::fprintf(out, "  %4zu  0x%04X  %-20s %.3fx\n", i, static_cast<unsigned>(step.code),
                     text, sim::chip::AnalogGainOfCode(step.code));
    }
}

}  // namespace

// Prints one section after another from data already gathered in h. linear may be null; when
// given, only its ramp is used, as a comparison with the ramp of h.
void PrintDefaults(std::FILE *out, const Request &request, const HostSide &h,
                   const HostSide *linear) {
    const IspCmosDefault &isp = h.isp;
    const AeSensorDefault &ae = h.aeDefault;
    const AwbSensorDefault &awb = h.awbDefault;
    std::fprintf(out, "AR0330 defaults for %s: %s\n", RequestText(request).c_str(),
                 h.ImageModeText().c_str());

    std::fprintf(out, "\nISP pipeline (IspCmosDefault, cmos_get_isp_default)\n");
    Row(out, "host words", "au32Word", List(isp.au32Word));
    Row(out, "row table", "stRowTable", isp.stRowTable.bPresent ? "7 rows of 16" : "absent");
    // The 7 here and the "7 rows of 16" above are fixed numbers, while the inner loop takes its
    // width from the array. Resizing the table means editing both.
    for (std::size_t r = 0; r < 7; ++r) {
        std::fprintf(out, "    row %zu:", r);
        for (std::uint8_t v : isp.stRowTable.au8Row[r]) {
            std::fprintf(out, " %3u", v);
        }
        std::fprintf(out, "\n");
    }
    // One bPresent covers both byte curves, so they are shown or absent together; the two WDR
    // curves below share a flag in the same way.
    Points(out, "byte curve A", "au8CurveA", isp.stByteCurves.bPresent, isp.stByteCurves.au8CurveA);
    Points(out, "byte curve B", "au8CurveB", isp.stByteCurves.bPresent, isp.stByteCurves.au8CurveB);
    Row(out, "block of 24 bytes", "au8Block24", Hex(isp.au8Block24));
    Points(out, "WDR short-exposure curve", "au16ShortCurve", isp.stWdrCurves.bPresent,
           isp.stWdrCurves.au16ShortCurve);
    Points(out, "WDR long-exposure curve", "au16LongCurve", isp.stWdrCurves.bPresent,
           isp.stWdrCurves.au16LongCurve);
    Points(out, h.Wdr() ? "tone curve (WDR)" : "tone curve (linear gamma)", "au16Curve",
           isp.stToneCurve.bPresent, isp.stToneCurve.au16Curve);
    Row(out, "block of 8 bytes", "au8Block8", Hex(isp.au8Block8));
    Row(out, "largest picture", "u32WidthLimit", ShownNumber(isp.u32WidthLimit) + " pixels");
    Row(out, "", "u32HeightLimit", ShownNumber(isp.u32HeightLimit) + " lines");

    std::fprintf(out, "\nBlack level (IspBlackLevel, cmos_get_isp_black_level)\n");
    // The ISP works on the data the tone curve takes: 12 bits where its last
    // point is 4095.
    const std::uint16_t fullScale =
        isp.stToneCurve.au16Curve[std::size(isp.stToneCurve.au16Curve) - 1];
    // Counts the shifts until nothing is left: 4095 still has a bit after 11 shifts and is zero
    // after 12, so the result is 12. A last point of 4096 would already need 13, and 0 gives 0
    // bits.
    int bits = 0;
    while (bits < 16 && (fullScale >> bits) != 0) {
        ++bits;
    }
    Row(out, "per colour channel", "au16BlackValue",
        List(h.blackLevel.au16BlackValue) + " (of " + ShownNumber(fullScale) + ", " +
            std::to_string(bits) + "-bit data)");

    std::fprintf(out,
                 "\nAE defaults (AeSensorDefault, cmos_get_ae_default, then cmos_set_fps %s)\n",
                 ShownNumber(request.fps).c_str());
    // Lines a second at the mode's line rate, for times in milliseconds.
    const double lineRate = h.LineRate();
    Row(out, "frame rate", "f32Fps", ShownNumber(ae.f32Fps) + " fps");
    Row(out, "lines in half a second", "u32HalfSecondLines",
        ShownNumber(ae.u32HalfSecondLines) + " (" + ShownNumber(lineRate) + " lines a second)");
    // The digital gain's label names the register's unit, from the chip.
    char digitalUnit[40];
    // The unit is a C++ name and not a macro, so AR0330_SIM_TEXT could not put its value into the
    // table's literal. The label is built here instead, before the loop that uses it.
    std::snprintf(digitalUnit, sizeof digitalUnit, "digital gain, 0x%04X = 1x",
                  sim::chip::kDigitalGainUnit);
    for (const AeRow &row : kAeRows) {
        const bool namesUnit = row.unit == Unit::kDigitalGain && row.label[0] != '\0';
        // Member access binds tighter than .*, so ae.*row.real means ae.*(row.real): the row names
        // the field and ae supplies the value.
        Row(out, namesUnit ? digitalUnit : row.label, row.field,
            row.real != nullptr ? ShownNumber(ae.*row.real)
                                : InUnit(ae.*row.whole, row.unit, lineRate));
    }
    Row(out, h.Wdr() ? "ramp (WDR)" : "ramp", "au8Ramp", List(ae.au8Ramp));
    // Without a linear counterpart the single ramp above stands alone.
    if (linear != nullptr) {
        Row(out, "ramp (linear)", "au8Ramp", List(linear->aeDefault.au8Ramp));
    }
    Row(out, "host parameters", "u8Param4", ShownNumber(ae.u8Param4));
    Row(out, "", "u32Param12", ShownNumber(ae.u32Param12));
    Row(out, "", "au32Param128", List(ae.au32Param128));
    Row(out, "", "au32Param400", List(ae.au32Param400));
    Row(out, "", "au32Param2884", List(ae.au32Param2884));
    if (h.Wdr()) {
        PrintWdrPair(out, h, lineRate);
    }
    // Printed in linear and WDR modes alike, since the step table does not depend on the request.
    PrintGainSteps(out);

    std::fprintf(out, "\nAWB calibration (AwbSensorDefault, cmos_get_awb_default)\n");
    Row(out, "reference temperature", "u16RefColorTemp", ShownNumber(awb.u16RefColorTemp) + " K");
    // The raw words come first and the same gains as factors follow in brackets, so 384 appears
    // again as 1.500. The closing bracket is added when the row is printed.
    std::string gains = List(awb.au16RefGain) + " (";
    for (std::size_t i = 0; i < 4; ++i) {
        // A 16-bit gain is at most 255.996 as a factor, which fits with its leading space.
        char item[16];
        std::snprintf(item, sizeof item, "%s%.3f", i ? " " : "", awb.au16RefGain[i] / 256.0);
        gains += item;
    }
    Row(out, "R Gr Gb B gains (256 = 1)", "au16RefGain", gains + ")");
    Row(out, "parameters", "as32Param", List(awb.as32Param));
    Row(out, "table", "stTable16.au8Value",
        awb.stTable16.bPresent ? List(awb.stTable16.au8Value) : "absent");
    for (const AwbColorMatrix &m : awb.astColorMatrix) {
        Row(out, "colour matrix (256 = 1)", "astColorMatrix", ShownNumber(m.u16ColorTemp) + " K");
        for (std::size_t r = 0; r < 3; ++r) {
            std::fprintf(out, "    ");
            for (std::size_t c = 0; c < 3; ++c) {
                // The nine words are stored row by row: row 1, column 2 is element 5. Each is
                // shown raw, as a signed number and as a factor, so 0x8040 reads -64 and -0.250.
                const std::uint16_t word = m.au16Matrix[3 * r + c];
                std::fprintf(out, " 0x%04X %5d (%6.3f)", word, SignMagnitude(word),
                             SignMagnitude(word) / 256.0);
            }
            std::fprintf(out, "\n");
        }
    }
}

}  // namespace ar0330::simcli

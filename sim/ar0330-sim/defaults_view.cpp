// SPDX-License-Identifier: MIT
#include "defaults_view.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ar0330/ar0330.h"
#include "curves_plot.h"
#include "driver_setup.h"
#include "modes.h"
#include "output_file.h"

namespace ar0330::simcli {
namespace {

// The shortest text that reads back as the same float.
std::string Number(float value) {
    // Nine significant digits identify any finite float, so the loop ends with a match at the
    // latest there. 30 matches at six digits, while a third needs eight, 0.33333334. A NaN equals
    // nothing and keeps its last text.
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

// Nine digits, with no check that they read back; this overload serves the gain factors of the
// text view, where 1536 / 1024 prints as 1.5.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Takes the integers, since float and double match their own overloads exactly. to_string promotes
// a byte to int, so it prints as a number and not as a character.
template <typename T>
std::string Number(T value) {
    return std::to_string(value);
}

// Matrix elements are sign-magnitude, 256 = 1.
int SignMagnitude(std::uint16_t word) {
    // The top bit is the sign and the lower 15 the magnitude: 0x0100 is 256 and 0x8100 is -256.
    // Both 0x0000 and 0x8000 come out as 0.
    const int magnitude = word & 0x7FFF;
    return (word & 0x8000) ? -magnitude : magnitude;
}

// --- JSON ------------------------------------------------------------------

// A small writer for the one document this file produces: objects and arrays
// of numbers, two-space indentation, arrays of numbers on one line.
class Json {
  public:
    // A null name leaves out the key, as the root object and the elements of an array need. Each
    // Begin takes an End, and each BeginArray an EndArray, or the indentation and brackets no
    // longer match.
    void Begin(const char *name) { Open(name, '{'); }
    void End() { Close('}'); }
    void BeginArray(const char *name) { Open(name, '['); }
    void EndArray() { Close(']'); }
    // The value is quoted but not escaped, so it must hold no quotes, backslashes or control
    // characters; the one caller passes a fixed string.
    void Text(const char *name, const std::string &value) { Item(name, "\"" + value + "\""); }
    template <typename T>
    void Field(const char *name, T value) {
        Item(name, Number(value));
    }
    // N is deduced from the array itself, so the length written follows the structure's
    // declaration. The whole line is handed over as a single item, which keeps it free of line
    // breaks.
    template <typename T, std::size_t N>
    void Array(const char *name, const T (&values)[N]) {
        std::string line = "[";
        for (std::size_t i = 0; i < N; ++i) {
            line += (i ? ", " : "") + Number(values[i]);
        }
        Item(name, line + "]");
    }
    std::string Finish() { return text_ + "\n"; }

  private:
    // Every value and every opening bracket passes through here, so the comma, line break and
    // indentation are decided in one place.
    void Item(const char *name, const std::string &value) {
        Separate();
        if (name != nullptr) {
            text_ += "\"" + std::string(name) + "\": ";
        }
        text_ += value;
    }
    // The bracket is an item of the enclosing level, so it has to be written before depth_ rises;
    // first_ then speaks for the new level.
    void Open(const char *name, char bracket) {
        Item(name, std::string(1, bracket));
        ++depth_;
        first_ = true;
    }
    // The depth drops first, which lines the bracket up with the line that opened it. What was
    // just closed is an item of the outer level, so first_ becomes false and the next item there
    // gets a comma. That is why one flag serves all levels.
    void Close(char bracket) {
        --depth_;
        text_ += "\n" + std::string(2 * static_cast<std::size_t>(depth_), ' ') + bracket;
        first_ = false;
    }
    // At depth 0 the root starts the text with no line break before it. Deeper, the first item of
    // a level gets a line break alone and later ones a comma too, so no comma trails before a
    // closing bracket; depth 2 indents by four spaces.
    void Separate() {
        if (depth_ > 0) {
            text_ += first_ ? "\n" : ",\n";
            text_ += std::string(2 * static_cast<std::size_t>(depth_), ' ');
        }
        first_ = false;
    }
    std::string text_;
    int depth_ = 0;
    bool first_ = true;
};

// Keys repeat the names of the structures' fields, in the order of the calls. Arrays are written
// whatever their bPresent says, so a reader of the document has to look at the flag before using
// them; the text view leaves absent curves out instead.
std::string DefaultsJson(const Options &o, const HostSide &h) {
    const IspCmosDefault &isp = h.isp;
    const AeSensorDefault &ae = h.aeDefault;
    const AwbSensorDefault &awb = h.awbDefault;
    Json j;
    j.Begin(nullptr);
    j.Text("schema", "ar0330-defaults/1");
    j.Begin("request");
    j.Field("width", o.width);
    j.Field("height", o.height);
    j.Field("fps", o.fps);
    j.Field("wdr_mode", o.wdrMode);
    j.End();
    // Comes from the driver's own variable and not from h, so it is the mode in force when this
    // runs, which is after RunDefaults has configured and stopped the driver.
    j.Field("image_mode", static_cast<unsigned>(gu8SensorImageMode));

    j.Begin("isp");
    j.Array("au32Word", isp.au32Word);
    j.Begin("stRowTable");
    j.Field("bPresent", isp.stRowTable.bPresent);
    j.BeginArray("au8Row");
    // Each row is a nameless item, giving an array of arrays with one row a line.
    for (const auto &row : isp.stRowTable.au8Row) {
        j.Array(nullptr, row);
    }
    j.EndArray();
    j.End();
    j.Begin("stByteCurves");
    j.Field("bPresent", isp.stByteCurves.bPresent);
    j.Array("au8CurveA", isp.stByteCurves.au8CurveA);
    j.Array("au8CurveB", isp.stByteCurves.au8CurveB);
    j.End();
    j.Array("au8Block24", isp.au8Block24);
    j.Begin("stWdrCurves");
    j.Field("bPresent", isp.stWdrCurves.bPresent);
    j.Array("au16ShortCurve", isp.stWdrCurves.au16ShortCurve);
    j.Array("au16LongCurve", isp.stWdrCurves.au16LongCurve);
    j.End();
    j.Begin("stToneCurve");
    j.Field("bPresent", isp.stToneCurve.bPresent);
    j.Array("au16Curve", isp.stToneCurve.au16Curve);
    j.End();
    j.Array("au8Block8", isp.au8Block8);
    j.Field("u32WidthLimit", isp.u32WidthLimit);
    j.Field("u32HeightLimit", isp.u32HeightLimit);
    j.End();

    j.Begin("black_level");
    j.Array("au16BlackValue", h.blackLevel.au16BlackValue);
    j.End();

    j.Begin("ae");
    j.Array("au8Ramp", ae.au8Ramp);
    j.Field("u8Param4", ae.u8Param4);
    j.Field("u32HalfSecondLines", ae.u32HalfSecondLines);
    j.Field("u32Param12", ae.u32Param12);
    j.Field("f32Fps", ae.f32Fps);
    j.Field("u32BaseFrameLines", ae.u32BaseFrameLines);
    j.Field("u32FrameLinesLimit", ae.u32FrameLinesLimit);
    j.Field("u32FrameLines", ae.u32FrameLines);
    j.Field("u32IntTimeMax", ae.u32IntTimeMax);
    j.Field("u32IntTimeMin", ae.u32IntTimeMin);
    j.Field("u32IntTimeOuterMax", ae.u32IntTimeOuterMax);
    j.Field("u32IntTimeOuterMin", ae.u32IntTimeOuterMin);
    j.Field("u32IntTimeStep", ae.u32IntTimeStep);
    j.Field("f32IntTimeAccuracy", ae.f32IntTimeAccuracy);
    j.Field("u32IntTimeParam", ae.u32IntTimeParam);
    j.Field("u32AgainMax", ae.u32AgainMax);
    j.Field("u32AgainMin", ae.u32AgainMin);
    j.Field("u32AgainOuterMax", ae.u32AgainOuterMax);
    j.Field("u32AgainOuterMin", ae.u32AgainOuterMin);
    j.Field("u32AgainStep", ae.u32AgainStep);
    j.Field("f32AgainAccuracy", ae.f32AgainAccuracy);
    j.Field("u32DgainMax", ae.u32DgainMax);
    j.Field("u32DgainMin", ae.u32DgainMin);
    j.Field("u32DgainOuterMax", ae.u32DgainOuterMax);
    j.Field("u32DgainOuterMin", ae.u32DgainOuterMin);
    j.Field("u32DgainStep", ae.u32DgainStep);
    j.Field("f32DgainAccuracy", ae.f32DgainAccuracy);
    j.Array("au32Param128", ae.au32Param128);
    j.Array("au32Param400", ae.au32Param400);
    j.Array("au32Param2884", ae.au32Param2884);
    j.End();

    j.Begin("awb");
    j.Field("u16RefColorTemp", awb.u16RefColorTemp);
    j.Array("au16RefGain", awb.au16RefGain);
    j.Array("as32Param", awb.as32Param);
    j.Begin("stTable16");
    j.Field("bPresent", awb.stTable16.bPresent);
    j.Array("au8Value", awb.stTable16.au8Value);
    j.End();
    j.BeginArray("astColorMatrix");
    for (const AwbColorMatrix &m : awb.astColorMatrix) {
        j.Begin(nullptr);
        j.Field("u16ColorTemp", m.u16ColorTemp);
        // The words go out raw, sign bit included: an element of -1 is 0x8100 and reads 33024
        // here. Only the text view decodes them.
        j.Array("au16Matrix", m.au16Matrix);
        j.End();
    }
    j.EndArray();
    j.End();
    // Closes the root object opened with the null name.
    j.End();
    return j.Finish();
}

// --- Text ------------------------------------------------------------------

void Row(std::FILE *out, const char *label, const char *field, const std::string &value) {
    // The widths are minimums: a longer label pushes the rest of its line to the right and is not
    // cut. An empty label continues the group of the row above.
    std::fprintf(out, "  %-28s %-20s %s\n", label, field, value.c_str());
}

template <typename T, std::size_t N>
std::string List(const T (&values)[N]) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        text += (i ? " " : "") + Number(values[i]);
    }
    return text;
}

template <std::size_t N>
std::string Hex(const std::uint8_t (&bytes)[N]) {
    // Two digits a byte and a space between, so 10 and 255 read 0A FF.
    std::string text;
    char item[4];
    for (std::size_t i = 0; i < N; ++i) {
        std::snprintf(item, sizeof item, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(item);
    }
    return text;
}

// A curve as its points, 16 a line behind the index of the first.
template <typename T, std::size_t N>
void Points(std::FILE *out, const char *label, const char *field, std::uint32_t present,
            const T (&points)[N]) {
    // A curve marked absent gets one line and none of its points, whatever the array holds.
    if (present == 0) {
        Row(out, label, field, "absent (bPresent 0)");
        return;
    }
    // The last point can be read without a check because an array has at least one element.
    Row(out, label, field,
        std::to_string(N) + " points, " + Number(points[0]) + " to " + Number(points[N - 1]));
    // The second bound of the inner loop ends a short last line: 33 points take lines at 0, 16 and
    // 32, the last holding one value. Five columns fit 65535, so 16-bit points stay aligned.
    for (std::size_t i = 0; i < N; i += 16) {
        std::fprintf(out, "    %3zu:", i);
        for (std::size_t k = i; k < i + 16 && k < N; ++k) {
            std::fprintf(out, " %5s", Number(points[k]).c_str());
        }
        std::fprintf(out, "\n");
    }
}

// The same structures as DefaultsJson, with units and scaled values added for a reader. The two
// lists of fields are kept by hand, so a field added to one view does not appear in the other by
// itself.
void PrintDefaults(std::FILE *out, const Options &o, const HostSide &h) {
    const IspCmosDefault &isp = h.isp;
    const AeSensorDefault &ae = h.aeDefault;
    const AwbSensorDefault &awb = h.awbDefault;
    std::fprintf(out, "AR0330 defaults for %ux%u at %g fps, %s: image mode %u (%s)\n", o.width,
                 o.height, static_cast<double>(o.fps), WdrModeName(o.wdrMode),
                 static_cast<unsigned>(gu8SensorImageMode), ImageModeName(gu8SensorImageMode));

    std::fprintf(out, "\nISP pipeline (IspCmosDefault, cmos_get_isp_default)\n");
    Row(out, "host words", "au32Word", List(isp.au32Word));
    Row(out, "row table", "stRowTable", isp.stRowTable.bPresent ? "7 rows of 16" : "absent");
    // The 7 is written out here and in the line above, whereas DefaultsJson loops over the array
    // itself; a change in the number of rows means changing both places.
    for (std::size_t r = 0; r < 7; ++r) {
        std::fprintf(out, "    row %zu:", r);
        for (std::uint8_t v : isp.stRowTable.au8Row[r]) {
            std::fprintf(out, " %3u", v);
        }
        std::fprintf(out, "\n");
    }
    Points(out, "byte curve A", "au8CurveA", isp.stByteCurves.bPresent, isp.stByteCurves.au8CurveA);
    Points(out, "byte curve B", "au8CurveB", isp.stByteCurves.bPresent, isp.stByteCurves.au8CurveB);
    Row(out, "block of 24 bytes", "au8Block24", Hex(isp.au8Block24));
    Points(out, "WDR short-exposure curve", "au16ShortCurve", isp.stWdrCurves.bPresent,
           isp.stWdrCurves.au16ShortCurve);
    Points(out, "WDR long-exposure curve", "au16LongCurve", isp.stWdrCurves.bPresent,
           isp.stWdrCurves.au16LongCurve);
    // The mode asked for picks only the label; the points come from the same field either way.
    Points(out, IsWdr(o.wdrMode) ? "tone curve (WDR)" : "tone curve (linear gamma)", "au16Curve",
           isp.stToneCurve.bPresent, isp.stToneCurve.au16Curve);
    Row(out, "block of 8 bytes", "au8Block8", Hex(isp.au8Block8));
    Row(out, "largest picture", "u32WidthLimit", Number(isp.u32WidthLimit) + " pixels");
    Row(out, "", "u32HeightLimit", Number(isp.u32HeightLimit) + " lines");

    std::fprintf(out, "\nBlack level (IspBlackLevel, cmos_get_isp_black_level)\n");
    Row(out, "per colour channel", "au16BlackValue", List(h.blackLevel.au16BlackValue));

    std::fprintf(out,
                 "\nAE defaults (AeSensorDefault, cmos_get_ae_default, then cmos_set_fps %g)\n",
                 static_cast<double>(o.fps));
    Row(out, "frame rate", "f32Fps", Number(ae.f32Fps) + " fps");
    Row(out, "lines in half a second", "u32HalfSecondLines", Number(ae.u32HalfSecondLines));
    Row(out, "frame length at the rate", "u32BaseFrameLines",
        Number(ae.u32BaseFrameLines) + " lines");
    Row(out, "current frame length", "u32FrameLines", Number(ae.u32FrameLines) + " lines");
    Row(out, "longest frame", "u32FrameLinesLimit", Number(ae.u32FrameLinesLimit) + " lines");
    Row(out, "integration time, lines", "u32IntTimeMin", Number(ae.u32IntTimeMin));
    Row(out, "", "u32IntTimeMax", Number(ae.u32IntTimeMax));
    Row(out, "", "u32IntTimeOuterMin", Number(ae.u32IntTimeOuterMin));
    Row(out, "", "u32IntTimeOuterMax", Number(ae.u32IntTimeOuterMax));
    Row(out, "", "u32IntTimeStep", Number(ae.u32IntTimeStep));
    Row(out, "", "f32IntTimeAccuracy", Number(ae.f32IntTimeAccuracy));
    Row(out, "", "u32IntTimeParam", Number(ae.u32IntTimeParam));
    // Dividing by 1024.0 keeps the fraction and selects the double overload of Number: 2048 gives
    // 2x and 1536 gives 1.5x.
    auto times = [](std::uint32_t gain) { return " (" + Number(gain / 1024.0) + "x)"; };
    Row(out, "analog gain, 1024 = 1x", "u32AgainMin",
        Number(ae.u32AgainMin) + times(ae.u32AgainMin));
    Row(out, "", "u32AgainMax", Number(ae.u32AgainMax) + times(ae.u32AgainMax));
    Row(out, "", "u32AgainOuterMin", Number(ae.u32AgainOuterMin) + times(ae.u32AgainOuterMin));
    Row(out, "", "u32AgainOuterMax", Number(ae.u32AgainOuterMax) + times(ae.u32AgainOuterMax));
    Row(out, "", "u32AgainStep", Number(ae.u32AgainStep));
    Row(out, "", "f32AgainAccuracy", Number(ae.f32AgainAccuracy));
    // Printed without a factor, since these values are in other units than the 1024 = 1x that
    // times assumes.
    Row(out, "digital gain, 0x305E units", "u32DgainMin", Number(ae.u32DgainMin));
    Row(out, "", "u32DgainMax", Number(ae.u32DgainMax));
    Row(out, "", "u32DgainOuterMin", Number(ae.u32DgainOuterMin));
    Row(out, "", "u32DgainOuterMax", Number(ae.u32DgainOuterMax));
    Row(out, "", "u32DgainStep", Number(ae.u32DgainStep));
    Row(out, "", "f32DgainAccuracy", Number(ae.f32DgainAccuracy));
    Row(out, "ramp", "au8Ramp", List(ae.au8Ramp));
    Row(out, "host parameters", "u8Param4", Number(ae.u8Param4));
    Row(out, "", "u32Param12", Number(ae.u32Param12));
    Row(out, "", "au32Param128", List(ae.au32Param128));
    Row(out, "", "au32Param400", List(ae.au32Param400));
    Row(out, "", "au32Param2884", List(ae.au32Param2884));

    std::fprintf(out, "\nAWB calibration (AwbSensorDefault, cmos_get_awb_default)\n");
    Row(out, "reference temperature", "u16RefColorTemp", Number(awb.u16RefColorTemp) + " K");
    // The raw words come first, then the same four as fractions in brackets; the closing bracket
    // is added where the row is printed.
    std::string gains = List(awb.au16RefGain) + " (";
    for (std::size_t i = 0; i < 4; ++i) {
        char item[16];
        // The largest 16-bit word gives 255.996, which with the space and the terminator takes 9
        // of the 16 bytes.
        std::snprintf(item, sizeof item, "%s%.3f", i ? " " : "", awb.au16RefGain[i] / 256.0);
        gains += item;
    }
    Row(out, "channel gains (256 = 1)", "au16RefGain", gains + ")");
    Row(out, "parameters", "as32Param", List(awb.as32Param));
    Row(out, "table", "stTable16.au8Value",
        awb.stTable16.bPresent ? List(awb.stTable16.au8Value) : "absent");
    for (const AwbColorMatrix &m : awb.astColorMatrix) {
        Row(out, "colour matrix (256 = 1)", "astColorMatrix", Number(m.u16ColorTemp) + " K");
        for (std::size_t r = 0; r < 3; ++r) {
            std::fprintf(out, "    ");
            for (std::size_t c = 0; c < 3; ++c) {
                // The nine elements lie row after row: row 1, column 2 is element 5.
                const std::uint16_t word = m.au16Matrix[3 * r + c];
                // Each element is shown as the word, its signed value and its fraction: 0x8080
                // prints as -128 and -0.500.
                std::fprintf(out, " 0x%04X %5d (%6.3f)", word, SignMagnitude(word),
                             SignMagnitude(word) / 256.0);
            }
            std::fprintf(out, "\n");
        }
    }
}

}  // namespace

// Configures the driver, stops it, and only then writes the views asked for: text, JSON and the
// curves' chart, in that order. A failure ends the run at once with its exit code, so a driver
// that could not be configured or stopped leaves no output of these, while a chart that cannot be
// written leaves the text and the JSON already made.
int RunDefaults(const Options &o) {
    std::string error;
    DriverOutput driver;
    if (!driver.Open(error)) {
        return ReportError(kExitFailed, error);
    }
    HostSide host;
    int code = ConfigureDriver(o, driver, host, error);
    if (code != kExitOk) {
        return ReportError(code, error);
    }
    // The views below need only what host holds and the driver's image mode, so the driver can be
    // stopped before any of them is written.
    code = StopDriver(driver, host, error);
    if (code != kExitOk) {
        return ReportError(code, error);
    }
    if (o.defaults) {
        PrintDefaults(driver.out(), o, host);
        // Sends the text on before the files are tried, so a failure there does not find it still
        // in the buffer.
        std::fflush(driver.out());
    }
    // An empty path means no such file was asked for, and the test comes first so that the
    // document is not built for nothing.
    if (!o.jsonPath.empty() && !WriteFileWhole(o.jsonPath, DefaultsJson(o, host), error)) {
        return ReportError(kExitFailed, error);
    }
    if (!o.curvesPath.empty() &&
        !WriteFileWhole(o.curvesPath, CurvesSvg(host.isp, o.wdrMode), error)) {
        return ReportError(kExitFailed, error);
    }
    return kExitOk;
}

}  // namespace ar0330::simcli

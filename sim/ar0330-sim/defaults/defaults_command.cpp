// SPDX-License-Identifier: MIT
// ar0330-sim defaults: every default the driver hands the host for the chosen
// size, frame rate and WDR mode, as text, as JSON (docs/defaults-json.md) and
// as a chart of the tone curves, without starting the sensor.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "curves_plot.h"
#include "decimal.h"
#include "driver_harness.h"
#include "exit_status.h"
#include "format.h"
#include "mode_names.h"
#include "sensor/again_table.h"

namespace ar0330::simcli {
namespace {

namespace chip = sim::chip;
using sim::ShownNumber;
// Keys in the order the schema lists them.
using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float.
Json ToJson(float value) {
    return std::strtod(ShownNumber(value).c_str(), nullptr);
}

// Anything else, arrays too, as the library writes it.
template <typename T>
Json ToJson(const T &value) {
    return value;
}

// Numbers one after another, each as `show` gives it.
template <typename T, typename Show>
std::string Joined(const T &values, Show show) {
    std::string text;
    for (const auto &each : values) {
        text += (text.empty() ? "" : " ") + show(each);
    }
    return text;
}

// A number, or the numbers of an array.
template <typename T>
std::string Shown(const T &value) {
    if constexpr (std::is_array_v<T>) {
        return Joined(value, [](auto each) { return ShownNumber(each); });
    } else {
        return ShownNumber(value);
    }
}

// Matrix elements are sign-magnitude, 256 = 1.
int SignMagnitude(std::uint16_t word) {
    const int magnitude = word & 0x7FFF;
    return (word & 0x8000) ? -magnitude : magnitude;
}

// The defaults, walked once in the order a tuning engineer reads them: each
// row goes to the text, each field of a record to its place in the JSON.
class View {
  public:
    View(std::string &viewText, Json &viewJson) : text(viewText), json(viewJson) {}
    std::string &text;
    Json &json;

    // A group of rows, and the record of the JSON its fields go to.
    void Section(const char *key, const std::string &title) {
        text += "\n" + title + "\n";
        section_ = key;
    }
    void Row(const std::string &label, const char *field, const std::string &shown) {
        text += Format("  %-28s %-20s %s\n", label.c_str(), field, shown.c_str());
    }
    // A field of the record, shown as `shown` or else as its numbers.
    template <typename T>
    void Field(const std::string &label, const char *field, const T &value,
               const std::string &shown = "") {
        Row(label, field, shown.empty() ? Shown(value) : shown);
        json[section_][field] = ToJson(value);
    }
    // A part of the record that may be absent, with its bPresent.
    Json &Part(const char *key, std::uint32_t present) {
        json[section_][key]["bPresent"] = present;
        return json[section_][key];
    }
    // A curve of such a part: absent, or its points 16 a line behind the
    // index of the first.
    template <typename T, std::size_t N>
    void Curve(const char *label, const char *part, const char *field, std::uint32_t present,
               const T (&points)[N]) {
        Part(part, present)[field] = ToJson(points);
        if (present == 0) {
            Row(label, field, "absent (bPresent 0)");
            return;
        }
        Row(label, field,
            std::to_string(N) + " points, " + ShownNumber(points[0]) + " to " +
                ShownNumber(points[N - 1]));
        for (std::size_t i = 0; i < N; i += 16) {
            text += Format("    %3zu:", i);
            for (std::size_t k = i; k < i + 16 && k < N; ++k) {
                text += Format(" %5s", ShownNumber(points[k]).c_str());
            }
            text += "\n";
        }
    }

  private:
    const char *section_ = nullptr;
};

// How a whole number of the AE record reads.
enum class Unit { kPlain, kLines, kAnalogGain, kDigitalGain };

template <typename T>
std::string InUnit(T value, Unit unit, double lineRate) {
    if (unit == Unit::kPlain) {
        return ShownNumber(value);
    }
    if (unit == Unit::kLines) {
        return Format("%u %s (%.3f ms)", static_cast<unsigned>(value),
                      value == 1 ? "line" : "lines",
                      lineRate > 0 ? value * 1000.0 / lineRate : 0.0);
    }
    // The AE interface's unit; the digital gain register's own unit.
    return Format("%u (%.4gx)", static_cast<unsigned>(value),
                  unit == Unit::kAnalogGain ? value / double{AR0330_AE_GAIN_UNIT}
                                            : chip::DigitalGainOf(value));
}

// The AE record's fields in the order of the schema, the record's own.
constexpr const char *kAeFields[] = {
    "au8Ramp",          "u8Param4",           "u32HalfSecondLines", "u32Param12",
    "f32Fps",           "u32BaseFrameLines",  "u32FrameLinesLimit", "u32FrameLines",
    "u32IntTimeMax",    "u32IntTimeMin",      "u32IntTimeOuterMax", "u32IntTimeOuterMin",
    "u32IntTimeStep",   "f32IntTimeAccuracy", "u32IntTimeParam",    "u32AgainMax",
    "u32AgainMin",      "u32AgainOuterMax",   "u32AgainOuterMin",   "u32AgainStep",
    "f32AgainAccuracy", "u32DgainMax",        "u32DgainMin",        "u32DgainOuterMax",
    "u32DgainOuterMin", "u32DgainStep",       "f32DgainAccuracy",   "au32Param128",
    "au32Param400",     "au32Param2884",
};

void ShowIsp(View &v, const HostSide &h) {
    const IspCmosDefault &isp = h.isp;
    const auto hex = [](unsigned byte) { return Format("%02X", byte); };
    v.Section("isp", "ISP pipeline (IspCmosDefault, cmos_get_isp_default)");
    v.Field("host words", "au32Word", isp.au32Word);
    v.Part("stRowTable", isp.stRowTable.bPresent)["au8Row"] = ToJson(isp.stRowTable.au8Row);
    v.Row("row table", "stRowTable", isp.stRowTable.bPresent ? "7 rows of 16" : "absent");
    for (std::size_t r = 0; r < std::size(isp.stRowTable.au8Row); ++r) {
        v.text += Format("    row %zu: ", r) +
                  Joined(isp.stRowTable.au8Row[r], [](unsigned b) { return Format("%3u", b); }) +
                  "\n";
    }
    const auto &bytes = isp.stByteCurves;
    v.Curve("byte curve A", "stByteCurves", "au8CurveA", bytes.bPresent, bytes.au8CurveA);
    v.Curve("byte curve B", "stByteCurves", "au8CurveB", bytes.bPresent, bytes.au8CurveB);
    v.Field("block of 24 bytes", "au8Block24", isp.au8Block24, Joined(isp.au8Block24, hex));
    const auto &wdr = isp.stWdrCurves;
    v.Curve("WDR short-exposure curve", "stWdrCurves", "au16ShortCurve", wdr.bPresent,
            wdr.au16ShortCurve);
    v.Curve("WDR long-exposure curve", "stWdrCurves", "au16LongCurve", wdr.bPresent,
            wdr.au16LongCurve);
    v.Curve(h.Wdr() ? "tone curve (WDR)" : "tone curve (linear gamma)", "stToneCurve", "au16Curve",
            isp.stToneCurve.bPresent, isp.stToneCurve.au16Curve);
    v.Field("block of 8 bytes", "au8Block8", isp.au8Block8, Joined(isp.au8Block8, hex));
    v.Field("largest picture", "u32WidthLimit", isp.u32WidthLimit,
            ShownNumber(isp.u32WidthLimit) + " pixels");
    v.Field("", "u32HeightLimit", isp.u32HeightLimit, ShownNumber(isp.u32HeightLimit) + " lines");

    v.Section("black_level", "Black level (IspBlackLevel, cmos_get_isp_black_level)");
    // The ISP works on the data the tone curve takes: 12 bits where its last
    // point is 4095.
    const std::uint16_t fullScale =
        isp.stToneCurve.au16Curve[std::size(isp.stToneCurve.au16Curve) - 1];
    int bits = 0;
    while (bits < 16 && (fullScale >> bits) != 0) {
        ++bits;
    }
    v.Field("per colour channel", "au16BlackValue", h.blackLevel.au16BlackValue,
            Shown(h.blackLevel.au16BlackValue) + " (of " + ShownNumber(fullScale) + ", " +
                std::to_string(bits) + "-bit data)");
}

void ShowAe(View &v, const Request &request, const HostSide &h, const HostSide *linear) {
    const AeSensorDefault &ae = h.aeDefault;
    v.Section("ae", "AE defaults (AeSensorDefault, cmos_get_ae_default, then cmos_set_fps " +
                        ShownNumber(request.fps) + ")");
    for (const char *field : kAeFields) {
        v.json["ae"][field] = nullptr;
    }
    // Lines a second at the mode's line rate, for times in milliseconds.
    const double lineRate = h.LineRate();
    v.Field("frame rate", "f32Fps", ae.f32Fps, ShownNumber(ae.f32Fps) + " fps");
    v.Field("lines in half a second", "u32HalfSecondLines", ae.u32HalfSecondLines,
            ShownNumber(ae.u32HalfSecondLines) + " (" + ShownNumber(lineRate) + " lines a second)");
    // The limits in the order a tuner reads them; a gain's first row names
    // its unit.
    const auto limit = [&](const std::string &label, const char *field, const auto &value,
                           Unit unit) {
        v.Field(label, field, value, InUnit(value, unit, lineRate));
    };
    limit("frame length at the rate", "u32BaseFrameLines", ae.u32BaseFrameLines, Unit::kLines);
    limit("current frame length", "u32FrameLines", ae.u32FrameLines, Unit::kLines);
    limit("longest frame", "u32FrameLinesLimit", ae.u32FrameLinesLimit, Unit::kLines);
    limit("integration time", "u32IntTimeMin", ae.u32IntTimeMin, Unit::kLines);
    limit("", "u32IntTimeMax", ae.u32IntTimeMax, Unit::kLines);
    limit("", "u32IntTimeOuterMin", ae.u32IntTimeOuterMin, Unit::kLines);
    limit("", "u32IntTimeOuterMax", ae.u32IntTimeOuterMax, Unit::kLines);
    limit("", "u32IntTimeStep", ae.u32IntTimeStep, Unit::kLines);
    limit("", "f32IntTimeAccuracy", ae.f32IntTimeAccuracy, Unit::kPlain);
    limit("", "u32IntTimeParam", ae.u32IntTimeParam, Unit::kPlain);
    limit(Format("analog gain, %d = 1x", AR0330_AE_GAIN_UNIT), "u32AgainMin", ae.u32AgainMin,
          Unit::kAnalogGain);
    limit("", "u32AgainMax", ae.u32AgainMax, Unit::kAnalogGain);
    limit("", "u32AgainOuterMin", ae.u32AgainOuterMin, Unit::kAnalogGain);
    limit("", "u32AgainOuterMax", ae.u32AgainOuterMax, Unit::kAnalogGain);
    limit("", "u32AgainStep", ae.u32AgainStep, Unit::kPlain);
    limit("", "f32AgainAccuracy", ae.f32AgainAccuracy, Unit::kPlain);
    limit(Format("digital gain, 0x%04X = 1x", chip::kDigitalGainUnit), "u32DgainMin",
          ae.u32DgainMin, Unit::kDigitalGain);
    limit("", "u32DgainMax", ae.u32DgainMax, Unit::kDigitalGain);
    limit("", "u32DgainOuterMin", ae.u32DgainOuterMin, Unit::kDigitalGain);
    limit("", "u32DgainOuterMax", ae.u32DgainOuterMax, Unit::kDigitalGain);
    limit("", "u32DgainStep", ae.u32DgainStep, Unit::kPlain);
    limit("", "f32DgainAccuracy", ae.f32DgainAccuracy, Unit::kPlain);
    v.Field(h.Wdr() ? "ramp (WDR)" : "ramp", "au8Ramp", ae.au8Ramp);
    if (linear != nullptr) {
        v.Row("ramp (linear)", "au8Ramp", Shown(linear->aeDefault.au8Ramp));
    }
    v.Field("host parameters", "u8Param4", ae.u8Param4);
    v.Field("", "u32Param12", ae.u32Param12);
    v.Field("", "au32Param128", ae.au32Param128);
    v.Field("", "au32Param400", ae.au32Param400);
    v.Field("", "au32Param2884", ae.au32Param2884);
    if (h.Wdr()) {
        // What WDR adds to the AE: two exposures a frame, the long one bounded
        // as a linear frame's, the short one as cmos_get_int_time_max gives it
        // for the ratio of the two, so that the long fits the frame.
        v.text +=
            "\nWDR exposure pair (cmos_update_int_time twice a frame, the long exposure first, "
            "then the short)\n";
        v.Row("longest long exposure", "u32IntTimeMax",
              InUnit(ae.u32IntTimeMax, Unit::kLines, lineRate));
        const char *label = "longest short exposure";
        for (const HostSide::ShortExposure &e : h.shortExposures) {
            v.Row(label, Format("ratio %u (%u:1)", e.ratio, e.ratio / 64).c_str(),
                  InUnit(e.intTimeMax, Unit::kLines, lineRate));
            label = "";
        }
        v.text += Format(
            "    the short one's bound as cmos_get_int_time_max gives it: (u32FrameLines - %u) x "
            "64 / ratio\n",
            static_cast<unsigned>(h.IntegrationMargin()));
    }
}

// The driver's analog gain steps: the AE's gain of each, the code written to
// the sensor for it, and the gain the chip gives that code (as decode and
// the wire report show it).
void ShowGainSteps(View &v) {
    v.text += Format(
        "\nAnalog gain steps (cmos_calc_again rounds down to a step, cmos_update_gains writes "
        "its code to 0x%04X)\n",
        chip::kAnalogGain);
    v.text += Format("  step  code    %-20s on the chip\n",
                     Format("AE gain, %d = 1x", AR0330_AE_GAIN_UNIT).c_str());
    Json &steps = v.json["analog_gain_steps"] = Json::array();
    for (std::size_t i = 0; i < kAgainSteps; ++i) {
        const AgainStep &step = kAgainTable[i];
        const double factor = step.gain / double{AR0330_AE_GAIN_UNIT};
        const double chipFactor = chip::AnalogGainOfCode(step.code);
        v.text += Format("  %4zu  0x%04X  %-20s %.3fx\n", i, static_cast<unsigned>(step.code),
                         Format("%u (%.3fx)", static_cast<unsigned>(step.gain), factor).c_str(),
                         chipFactor);
        steps.push_back({{"index", i},
                         {"code", step.code},
                         {"gain", step.gain},
                         {"factor", factor},
                         {"chip_factor", chipFactor}});
    }
}

void ShowAwb(View &v, const AwbSensorDefault &awb) {
    v.Section("awb", "AWB calibration (AwbSensorDefault, cmos_get_awb_default)");
    v.Field("reference temperature", "u16RefColorTemp", awb.u16RefColorTemp,
            ShownNumber(awb.u16RefColorTemp) + " K");
    const std::string factors =
        Joined(awb.au16RefGain, [](std::uint16_t gain) { return Format("%.3f", gain / 256.0); });
    v.Field("R Gr Gb B gains (256 = 1)", "au16RefGain", awb.au16RefGain,
            Shown(awb.au16RefGain) + " (" + factors + ")");
    v.Field("parameters", "as32Param", awb.as32Param);
    v.Part("stTable16", awb.stTable16.bPresent)["au8Value"] = ToJson(awb.stTable16.au8Value);
    v.Row("table", "stTable16.au8Value",
          awb.stTable16.bPresent ? Shown(awb.stTable16.au8Value) : "absent");
    Json &matrices = v.json["awb"]["astColorMatrix"] = Json::array();
    for (const AwbColorMatrix &m : awb.astColorMatrix) {
        matrices.push_back(
            {{"u16ColorTemp", m.u16ColorTemp}, {"au16Matrix", ToJson(m.au16Matrix)}});
        v.Row("colour matrix (256 = 1)", "astColorMatrix", ShownNumber(m.u16ColorTemp) + " K");
        for (std::size_t i = 0; i < std::size(m.au16Matrix); ++i) {
            const std::uint16_t word = m.au16Matrix[i];
            v.text +=
                Format("%s 0x%04X %5d (%6.3f)%s", i % 3 == 0 ? "    " : "", word,
                       SignMagnitude(word), SignMagnitude(word) / 256.0, i % 3 == 2 ? "\n" : "");
        }
    }
}

// The view, and the JSON of schema ar0330-defaults/1. In WDR, `linear` (the
// host side of the same request in linear operation) sets what WDR changes
// beside it.
void Defaults(View &v, const Request &r, const HostSide &h, const HostSide *linear) {
    v.text =
        Format("AR0330 defaults for %s: %s\n", RequestText(r).c_str(), h.ImageModeText().c_str());
    v.json = {{"schema", "ar0330-defaults/1"},
              {"request",
               {{"width", r.width},
                {"height", r.height},
                {"fps", ToJson(r.fps)},
                {"wdr_mode", r.wdrMode}}},
              {"image_mode", h.imageMode}};
    ShowIsp(v, h);
    ShowAe(v, r, h, linear);
    // The JSON lists the gain steps last, after the AWB record.
    v.json["awb"] = Json::object();
    ShowGainSteps(v);
    ShowAwb(v, h.awbDefault);
}

struct DefaultsOptions {
    RequestOptions request;
    bool print = false;      // the view, also where a file is named
    std::string jsonPath;    // the same defaults as JSON
    std::string curvesPath;  // the tone curves drawn
};

constexpr char kAbout[] =
    "Every default the driver hands the host, as text, JSON or a chart of the tone curves. "
    "The driver is configured for the request without starting the sensor: the ISP pipeline, "
    "the black level, the AE and AWB records. Without a file named, the view is printed.";

constexpr char kFooter[] =
    "FILE may be \"-\" for standard output (the view then goes to standard error).\n"
    "Exit status: 0 on success, 2 for bad options or a request the driver refuses, 1 when an "
    "output file cannot be written.";

int RunDefaults(const DefaultsOptions &o) {
    const Request &r = o.request.request;
    // In WDR the view sets the linear defaults beside what WDR changes.
    HostSide linear;
    if (r.wdrMode != WDR_MODE_NONE) {
        RunPlan look;
        look.request = r;
        look.request.wdrMode = WDR_MODE_NONE;
        look.silent = true;
        if (const int code = RunTool(look,
                                     [&linear](Run &run) {
                                         linear = run.host();
                                         return kExitOk;
                                     });
            code != kExitOk) {
            return code;
        }
    }
    RunPlan plan;
    plan.request = r;
    plan.outputs = Named({{"--json", o.jsonPath}, {"--plot-curves", o.curvesPath}});
    return RunTool(plan, [&](Run &run) {
        std::string text;
        Json json;
        View view(text, json);
        Defaults(view, r, run.host(), r.wdrMode != WDR_MODE_NONE ? &linear : nullptr);
        if (o.print) {
            std::fputs(text.c_str(), run.out());
            std::fflush(run.out());
        }
        std::string error;
        if ((!o.jsonPath.empty() && !run.Write(o.jsonPath, json.dump(2) + "\n", error)) ||
            (!o.curvesPath.empty() && !run.Write(o.curvesPath,
                                                 CurvesSvg(run.host().isp, run.host().Wdr(),
                                                           "AR0330 tone curves, " + RequestText(r)),
                                                 error))) {
            return run.Failed(kExitFailed, error);
        }
        return kExitOk;
    });
}

}  // namespace

void AddDefaultsTool(CLI::App &app, int &status) {
    const auto o = std::make_shared<DefaultsOptions>();
    CLI::App *defaults = app.add_subcommand("defaults", kAbout)->footer(kFooter);
    AddRequestOptions(*defaults, o->request);
    AddFlag(*defaults, "--print", "print the view, also where a file is named", o->print);
    AddFile(*defaults, "--json", "write the same defaults as JSON", o->jsonPath);
    AddFile(*defaults, "--plot-curves", "draw the tone curves of the chosen mode as SVG",
            o->curvesPath);
    defaults->callback([o, &status] {
        o->print = o->print || (o->jsonPath.empty() && o->curvesPath.empty());
        status = RunDefaults(*o);
    });
}

}  // namespace ar0330::simcli

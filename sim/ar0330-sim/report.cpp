// SPDX-License-Identifier: MIT
#include "report.h"

#include "output_file.h"
#include "svg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

namespace ar0330::simcli {

namespace {

// Turns the frame records of a run into a fixed-width table, a CSV file and an SVG chart of four
// strips. The table and the CSV share one text form for register writes. The header and the rows
// of the table are aligned by hand, so both must get the same wdr flag. The CSV and the chart are
// built completely in memory and then handed to WriteFileWhole, whose result and error text go
// back to the caller. Within the chart each Panel needs its Scale set before Ticks and Draw, which
// place values through it.
std::string Writes(const std::vector<RegisterWrite> &writes) {
    std::string text;
    char item[32];
    for (const RegisterWrite &w : writes) {
        // The register is in hex and the value in decimal: 500 written to 0x3012 with the delay
        // flag reads 3012=500(+1). Items are separated by a space.
        std::snprintf(item, sizeof item, "%s%04X=%u%s", text.empty() ? "" : " ", w.reg, w.value,
                      w.delay ? "(+1)" : "");
        text += item;
    }
    return text.empty() ? "-" : text;
}

}  // namespace

void PrintFrameHeader(std::FILE *out, bool wdr) {
    if (wdr) {
        std::fprintf(out,
                     "frame      lux  lines  int long/short   again(code)  dgain  level "
                     "long/short/target  writes\n");
    } else {
        std::fprintf(out,
                     "frame      lux  lines   int   again(code)  dgain  level/target  writes\n");
    }
}

void PrintFrame(std::FILE *out, const FrameRecord &r, bool wdr) {
    // The mark goes after the variable-length list of writes, so it shifts no column.
    const char *mark = r.pixelDetect ? " pd" : "";
    if (wdr) {
        std::fprintf(out, "%5d %8.0f  %5u  %6u/%-6u  %6.2fx(0x%02X)  %5u  %5.1f/%5.1f/%-3d  %s%s\n",
                     r.frame, r.lux, r.frameLines, r.intTime, r.shortIntTime, r.again, r.againCode,
                     r.dgain, r.brightness, r.shortBrightness, r.target, Writes(r.writes).c_str(),
                     mark);
    } else {
        std::fprintf(out, "%5d %8.0f  %5u  %5u  %6.2fx(0x%02X)  %5u  %5.1f/%-3d     %s%s\n",
                     r.frame, r.lux, r.frameLines, r.intTime, r.again, r.againCode, r.dgain,
                     r.brightness, r.target, Writes(r.writes).c_str(), mark);
    }
}

// The wdr flag adds the same two columns to the header and to every row, so the tests here have to
// change together. Writes separates its items with spaces and not commas, which keeps the list in
// a single field.
bool WriteCsv(const std::string &path, const std::vector<FrameRecord> &records, bool wdr,
              std::string &error) {
    std::ostringstream out;
    out << "frame,lux,fps,frame_lines,int_time" << (wdr ? ",short_int_time" : "")
        << ",again_code,again,dgain,brightness" << (wdr ? ",short_brightness" : "")
        << ",target,pixel_detect,writes\n";
    for (const FrameRecord &r : records) {
        out << r.frame << ',' << r.lux << ',' << r.fps << ',' << r.frameLines << ',' << r.intTime;
        if (wdr) {
            out << ',' << r.shortIntTime;
        }
        out << ',' << r.againCode << ',' << r.again << ',' << r.dgain << ',' << r.brightness;
        if (wdr) {
            out << ',' << r.shortBrightness;
        }
        out << ',' << r.target << ',' << (r.pixelDetect ? 1 : 0) << ',' << Writes(r.writes) << '\n';
    }
    return WriteFileWhole(path, out.str(), error);
}

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double NiceStep(double range, int ticks) {
    // The lower bound keeps log10 away from zero when the range is empty. For a range of 299 and 8
    // ticks, raw is 37.375 and power is 10; 10 and 20 are too small, so the step is 50.
    const double raw = std::max(range, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    // Reached when raw lies above five times the power: 60 gives a step of 100.
    return 10.0 * power;
}

// %g drops trailing zeros and keeps six significant digits, so 0.01 and 1000 print as they are
// while a million becomes 1e+06.
std::string Label(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One curve of a strip. The strings are not owned and must outlive the drawing; value is a plain
// function pointer, so only lambdas without captures fit.
struct Trace {
    const char *label;
    const char *colour;
    const char *dash;
    double (*value)(const FrameRecord &);
};

// One strip of the chart: its own vertical scale (linear or logarithmic),
// ticks, a title with its unit and a legend, over the shared frame axis.
class Panel {
  public:
    // The panel keeps references to the drawing and the records, so both must outlive it; the area
    // is copied.
    Panel(Svg &svg, const Svg::Area &area, const std::vector<FrameRecord> &records)
        : svg_(svg), area_(area), records_(records) {}

    // A logarithmic scale stores the log10 of its bounds, so low and high must then be above zero.
    // Bounds that coincide are spread by 1, a whole decade on a logarithmic scale, so that Y never
    // divides by zero.
    void Scale(double low, double high, bool logarithmic) {
        log_ = logarithmic;
        low_ = log_ ? std::log10(low) : low;
        high_ = log_ ? std::log10(high) : high;
        if (high_ <= low_) {
            high_ = low_ + 1;
        }
    }
    // SVG coordinates grow downwards, hence the 1.0 - f. On a logarithmic scale from 1 to 1000 the
    // value 10 has f = 1/3 and lands two thirds of the way down. Values outside the scale are held
    // at the edge, and zero goes to the bottom edge instead of into log10.
    double Y(double value) const {
        const double v = log_ ? std::log10(std::max(value, 1e-9)) : value;
        const double f = (v - low_) / (high_ - low_);
        return area_.top + area_.height * (1.0 - std::clamp(f, 0.0, 1.0));
    }
    // The first record sits on the left edge and the last on the right: with 101 records over a
    // width of 700, index 50 is 350 from the left. The minimum of 1 avoids dividing by zero for a
    // single record. WritePlot's grid uses the same formula and must stay in step.
    double X(std::size_t frame) const {
        const double n = std::max<double>(1, static_cast<double>(records_.size()) - 1);
        return area_.left + area_.width * static_cast<double>(frame) / n;
    }
    void Ticks(const std::vector<double> &values, const char *suffix) {
        for (double v : values) {
            svg_.GridLine(area_.left, Y(v), area_.left + area_.width, Y(v), true);
            svg_.YTick(area_, Y(v), Label(v) + suffix);
        }
    }
    void Title(const std::string &text) { svg_.Text(area_.left, area_.top - 8, text); }
    void Draw(const std::vector<Trace> &traces) {
        double x = area_.left + area_.width;
        // The legend is placed from the right edge leftwards, so the traces are taken in reverse
        // to read in their given order.
        for (auto t = traces.rbegin(); t != traces.rend(); ++t) {
            // Width is estimated at 7 per character plus 44 for the rest of the entry: "target"
            // takes 86.
            x -= 7.0 * static_cast<double>(std::strlen(t->label)) + 44;
            svg_.LegendEntry(x, area_.top - 8, t->colour, t->dash, t->label);
        }
        for (const Trace &t : traces) {
            std::vector<std::pair<double, double>> points;
            for (std::size_t i = 0; i < records_.size(); ++i) {
                points.emplace_back(X(i), Y(t.value(records_[i])));
            }
            svg_.Path("trace", points, t.colour, 1.8, t.dash);
        }
        svg_.Frame(area_);
    }

  private:
    Svg &svg_;
    Svg::Area area_;
    const std::vector<FrameRecord> &records_;
    bool log_ = false;
    double low_ = 0, high_ = 1;
};

}  // namespace

// Four strips over the frames: the scene in lux on a logarithmic scale, the
// picture level against its target, the integration time with the frame
// length and the total gain, both on logarithmic scales too. In WDR the long
// and the short exposure of each pair are both drawn.
bool WritePlot(const std::string &path, const std::vector<FrameRecord> &records,
               const std::string &title, std::string &error) {
    // There is no wdr argument here: a single record with a short integration time is enough to
    // draw the short exposure curves.
    const bool wdr = std::any_of(records.begin(), records.end(),
                                 [](const FrameRecord &r) { return r.shortIntTime != 0; });
    constexpr double kLeft = 90, kWidth = 700, kPanel = 110, kGap = 42, kTop = 62;
    Svg svg(kLeft + kWidth + 30, kTop + 4 * (kPanel + kGap) + 20);
    svg.Title(title);
    auto area = [&](int i) { return Svg::Area{kLeft, kTop + i * (kPanel + kGap), kWidth, kPanel}; };

    // Frame grid first, under every trace.
    const Svg::Area bottom = area(3);
    const double frames = std::max<double>(1, static_cast<double>(records.size()) - 1);
    // Frames are whole numbers, so a short run must not get a step below 1.
    const double frameStep = std::max(1.0, NiceStep(frames, 8));
    // The small margin keeps the last line from being lost to rounding.
    for (double f = 0; f <= frames + 1e-9; f += frameStep) {
        for (int i = 0; i < 4; ++i) {
            const Svg::Area a = area(i);
            const double x = a.left + a.width * f / frames;
            svg.GridLine(x, a.top, x, a.top + a.height, true);
        }
    }

    // The low bound starts high so that the first record replaces it. Starting maxGain at 2 gives
    // the gain strip at least one full doubling even if the gain never leaves 1.
    double luxLow = 1e9, luxHigh = 0, maxLines = 1, maxGain = 2;
    for (const FrameRecord &r : records) {
        luxLow = std::min(luxLow, r.lux);
        luxHigh = std::max(luxHigh, r.lux);
        maxLines = std::max<double>(
            {maxLines, static_cast<double>(r.frameLines), static_cast<double>(r.intTime)});
        // The digital gain counts in steps of 1/128: an analog gain of 2 with dgain 192 makes 3 in
        // total. The gain trace below repeats this formula.
        maxGain = std::max(maxGain, r.again * r.dgain / 128.0);
    }
    // With no records the starting values would leave the low bound above the high one.
    if (records.empty()) {
        luxLow = luxHigh = 1;
    }

    // Scene: whole decades around the run's range.
    Panel scene(svg, area(0), records);
    // A run from 30 to 2000 lux gets decades 1 to 4, an axis from 10 to 10000. Readings below 0.01
    // count as 0.01, and the upper decade is at least one above the lower.
    const double decadeLow = std::floor(std::log10(std::max(luxLow, 0.01)));
    const double decadeHigh =
        std::max(decadeLow + 1, std::ceil(std::log10(std::max(luxHigh, 0.01))));
    scene.Scale(std::pow(10.0, decadeLow), std::pow(10.0, decadeHigh), true);
    std::vector<double> decades;
    for (double d = decadeLow; d <= decadeHigh; ++d) {
        decades.push_back(std::pow(10.0, d));
    }
    scene.Ticks(decades, "");
    scene.Title("scene brightness, lux (logarithmic)");
    scene.Draw({{"scene", "#555", "", [](const FrameRecord &r) { return r.lux; }}});

    Panel level(svg, area(1), records);
    level.Scale(0, 255, false);
    level.Ticks({0, 64, 128, 192, 255}, "");
    level.Title("picture level, 0 to 255");
    std::vector<Trace> levels = {{wdr ? "long exposure" : "level", "#d33", "",
                                  [](const FrameRecord &r) { return r.brightness; }}};
    if (wdr) {
        levels.push_back(
            {"short exposure", "#d3d", "", [](const FrameRecord &r) { return r.shortBrightness; }});
    }
    levels.push_back({"target", "#2a2", "5 3",
                      [](const FrameRecord &r) { return static_cast<double>(r.target); }});
    level.Draw(levels);

    Panel lines(svg, area(2), records);
    // Daylight needs a few lines where indoors needs a thousand: decades.
    const double lineTop = std::pow(10.0, std::ceil(std::log10(maxLines)));
    lines.Scale(1, lineTop, true);
    std::vector<double> lineTicks;
    for (double v = 1; v <= lineTop; v *= 10) {
        lineTicks.push_back(v);
    }
    lines.Ticks(lineTicks, "");
    lines.Title("exposure, lines (logarithmic)");
    std::vector<Trace> exposures = {
        {wdr ? "long (0x3012)" : "integration time (0x3012)", "#36c", "",
         [](const FrameRecord &r) { return static_cast<double>(r.intTime); }}};
    if (wdr) {
        exposures.push_back({"short (0x3012)", "#3aa", "", [](const FrameRecord &r) {
                                 return static_cast<double>(r.shortIntTime);
                             }});
    }
    exposures.push_back({"frame length (0x300A)", "#999", "5 3",
                         [](const FrameRecord &r) { return static_cast<double>(r.frameLines); }});
    lines.Draw(exposures);

    Panel gain(svg, area(3), records);
    // Rounded up to a power of two, so the top tick falls on the upper edge: a gain of 5 gives 8
    // with ticks at 1, 2, 4 and 8, and a gain of 3 gives 4 with ticks at 1, 1.5, 2, 3 and 4.
    const double gainTop = std::exp2(std::ceil(std::log2(maxGain)));
    gain.Scale(1, gainTop, true);
    std::vector<double> doublings;
    for (double g = 1; g <= gainTop; g *= 2) {
        doublings.push_back(g);
        // A narrow range gets a tick half way up each doubling too.
        if (gainTop <= 4 && g < gainTop) {
            doublings.push_back(1.5 * g);
        }
    }
    gain.Ticks(doublings, "x");
    gain.Title("total gain, analog x digital (logarithmic)");
    gain.Draw(
        {{"gain", "#e90", "", [](const FrameRecord &r) { return r.again * r.dgain / 128.0; }}});

    // The frame axis under the last strip.
    for (double f = 0; f <= frames + 1e-9; f += frameStep) {
        // The loop repeats the steps of the grid loop, so each label falls under its grid line.
        svg.XTick(bottom, bottom.left + bottom.width * f / frames, Label(f));
    }
    svg.XLabel(bottom, "frame");
    return WriteFileWhole(path, svg.Finish(), error);
}

}  // namespace ar0330::simcli

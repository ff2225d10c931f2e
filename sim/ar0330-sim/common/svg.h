// SPDX-License-Identifier: MIT
// A small SVG writer for the simulator's charts: plot areas with their
// scales, grid lines, ticks, axis labels, curves and a legend.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ar0330::simcli {

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` ticks
// over `range`.
double NiceStep(double range, int ticks);

// A tick's label, then `suffix` ("x"): the value in full whatever its size,
// so that a logarithmic axis reads 100000 under 1000000, and with every digit
// it has: 1.5 is not 2. A tick reached by adding up a step is taken to twelve
// significant digits first, more than any tick has, so that the sum's drift
// in its last bits (0.1 + 0.2) is not shown.
std::string TickLabel(double value, const char *suffix = "");

using Points = std::vector<std::pair<double, double>>;

struct Area {
    double left, top, width, height;
};

// Values onto an area's width (left to right) or height (upwards), linear or
// logarithmic, the scale's ends `inset` inside the borders; a value beyond
// an end is held at it.
struct Scale {
    double start, length, low, high;
    bool log, up;
    double inset;

    static Scale Across(const Area &a, double low, double high) {
        return {a.left, a.width, low, high, false, false, 0};
    }
    static Scale Up(const Area &a, double low, double high, bool log = false, double inset = 0) {
        return {a.top, a.height, low, high, log, true, inset};
    }
    double operator()(double value) const;
};

// The run's chart and the wire chart alike: strips stacked under the title
// over one time axis, their values kStripInset inside the borders, a trace
// held against (pale and wide) under the measured ones.
constexpr double kStripLeft = 90, kStripWidth = 700, kStripGap = 42, kStripTop = 62;
constexpr double kStripInset = 6.0, kReferenceWidth = 6.0, kTraceWidth = 2.6;

inline Area StripArea(int i, double height) {
    return {kStripLeft, kStripTop + i * (height + kStripGap), kStripWidth, height};
}

// A record's field as the value a trace draws.
template <auto field, typename Record>
double Of(const Record &record) {
    return static_cast<double>(record.*field);
}

class Svg {
  public:
    Svg(double width, double height);
    // The chart's title across the top, in one line where it fits, else in
    // two (<text class="title"> each), smaller where it must be.
    void Title(const std::string &text);
    void Frame(const Area &area);
    void XGrid(const Area &area, double x, bool major = true);
    void YGrid(const Area &area, double y, bool major = true);
    // A tick mark below (X) or left of (Y) the area, with its label.
    void XTick(const Area &area, double x, const std::string &label);
    void YTick(const Area &area, double y, const std::string &label);
    void XLabel(const Area &area, const std::string &text);
    // Left of the area, written upwards.
    void YLabel(const Area &area, const std::string &text);
    void Text(double x, double y, const std::string &text, const char *colour = "#000",
              const char *anchor = "start", int size = 12);
    void Line(double x1, double y1, double x2, double y2, const char *colour, double width,
              const char *dash = "");
    // One <path> through the points, classed for whoever reads the file and
    // named (data-name) where a name is given.
    void Path(const char *cls, const Points &points, const char *colour, double width,
              const char *dash = "", const std::string &name = "");
    void LegendEntry(double x, double y, const char *colour, const char *dash,
                     const std::string &label, double width = 2);
    std::string Finish();

  private:
    double width_;
    std::string text_;
};

}  // namespace ar0330::simcli

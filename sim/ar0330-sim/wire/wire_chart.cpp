// SPDX-License-Identifier: MIT
// --plot: a capture's frames on the camera run's colours: the exposure in
// lines (frame length under the integration time) on a linear scale over the
// range they take, and the total gain, logarithmic, against the capture's
// time, the last burst as long as its frame; the start-up's end a green
// line, each finding a red one with its number and kind.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ar0330_chip.h"
#include "svg.h"
#include "wire_frames.h"

namespace ar0330::simcli {
namespace {

constexpr double kLeft = 90, kWidth = 700, kPanel = 150, kGap = 42, kTop = 62;
constexpr double kInset = 6.0;
// As the run's chart: pale and wide under, narrower over.
constexpr double kReferenceWidth = 6.0;
constexpr double kTraceWidth = 2.6;

double TotalGain(const WireFrame &f) {
    return sim::chip::AnalogGainOfCode(f.againCode) * sim::chip::DigitalGainOf(f.dgain);
}

struct Axes {
    Svg::Area area;
    double endMs;
    double bottom, top;  // of the scale; logarithmic from 1 where bottom is 0
    bool log;
    double X(double ms) const { return area.left + area.width * std::clamp(ms / endMs, 0.0, 1.0); }
    double Y(double value) const {
        const double f = log ? std::log10(std::max(value, 1.0)) / std::log10(top)
                             : (value - bottom) / (top - bottom);
        return area.top + kInset + (area.height - 2 * kInset) * (1.0 - std::clamp(f, 0.0, 1.0));
    }
};

// A value held from one burst to the next is a step; points where it changes.
void Trace(Svg &svg, const Axes &a, const WireFrames &w, double (*value)(const WireFrame &),
           const char *name, const char *colour, double width) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < w.frames.size(); ++i) {
        const double y = a.Y(value(w.frames[i]));
        if (!points.empty() && points.back().second != y) {
            points.emplace_back(a.X(w.frames[i].ms), points.back().second);
        }
        if (points.empty() || points.back().second != y || i + 1 == w.frames.size()) {
            points.emplace_back(a.X(w.frames[i].ms), y);
        }
    }
    if (!points.empty()) {
        points.emplace_back(a.X(a.endMs), points.back().second);
        svg.Path("trace", points, colour, width, "", name);
    }
}

// Findings at one time are drawn side by side, each line a few pixels from
// the one before; in the upper panel each has its number and kind, labels
// that would overlap a row lower.
void Marks(Svg &svg, const Axes &a, const WireFrames &w, bool labels) {
    if (w.startupEndMs >= 0) {
        svg.Line(a.X(w.startupEndMs), a.area.top, a.X(w.startupEndMs), a.area.top + a.area.height,
                 "#2a2", 1.5, "4 3");
    }
    constexpr double kApart = 3.0, kLabelWidth = 70.0, kRow = 10.0;
    constexpr int kRows = 12;
    double last = -1e9, lastLabel = -1e9;
    int row = 0;
    for (const WireFinding &f : w.findings) {
        const double x = std::max(std::floor(a.X(f.ms)), last + kApart);
        svg.Line(x, a.area.top, x, a.area.top + a.area.height, "#d33", 1.0);
        last = x;
        if (labels) {
            row = x - lastLabel < kLabelWidth ? (row + 1) % kRows : 0;
            lastLabel = row == 0 ? x : lastLabel;
            svg.Text(x + 2, a.area.top + kRow * (row + 1), std::to_string(f.number) + " " + f.kind,
                     "#d33", "start", 9);
        }
    }
}

}  // namespace

std::string WirePlotSvg(const WireFrames &w, const std::string &title) {
    Svg svg(kLeft + kWidth + 30, kTop + 2 * (kPanel + kGap) + 20);
    svg.Title(title);
    // The last burst's frame lasts as long as its frame length.
    const double endMs = std::max(
        {w.endMs, 1e-3, w.frames.empty() ? 0.0 : w.frames.back().ms + w.frames.back().frameMs});
    double minLines = 1e9, maxLines = 0, maxGain = 2;
    for (const WireFrame &f : w.frames) {
        minLines = std::min<double>(
            {minLines, static_cast<double>(f.frameLines), static_cast<double>(f.intTime)});
        maxLines = std::max<double>(
            {maxLines, static_cast<double>(f.frameLines), static_cast<double>(f.intTime)});
        maxGain = std::max(maxGain, TotalGain(f));
    }
    if (maxLines <= minLines) {
        minLines = std::max(0.0, minLines - 1);
        maxLines = minLines + 2;
    }
    const double lineStep = std::max(1.0, NiceStep(maxLines - minLines, 5));  // lines are whole
    const Axes lines{{kLeft, kTop, kWidth, kPanel},
                     endMs,
                     std::floor(minLines / lineStep) * lineStep,
                     std::ceil(maxLines / lineStep) * lineStep,
                     false};
    const Axes gain{{kLeft, kTop + kPanel + kGap, kWidth, kPanel},
                    endMs,
                    0,
                    std::exp2(std::ceil(std::log2(maxGain))),
                    true};

    // Time in seconds where the capture is longer than two.
    const bool seconds = endMs >= 2000;
    const double unit = seconds ? 1000.0 : 1.0;
    const double step = NiceStep(endMs / unit, 8);
    for (const Axes *a : {&lines, &gain}) {
        for (double t = 0; t <= endMs / unit + 1e-9; t += step) {
            svg.GridLine(a->X(t * unit), a->area.top, a->X(t * unit), a->area.top + a->area.height,
                         true);
        }
    }
    for (double v = lines.bottom; v <= lines.top + lineStep / 2; v += lineStep) {
        svg.GridLine(kLeft, lines.Y(v), kLeft + kWidth, lines.Y(v), true);
        svg.YTick(lines.area, lines.Y(v), TickLabel(v));
    }
    for (double g = 1; g <= gain.top; g *= 2) {
        svg.GridLine(kLeft, gain.Y(g), kLeft + kWidth, gain.Y(g), true);
        svg.YTick(gain.area, gain.Y(g), TickLabel(g, "x"));
    }
    Marks(svg, lines, w, true);
    Marks(svg, gain, w, false);

    char frameLabel[40], intLabel[40];
    std::snprintf(frameLabel, sizeof frameLabel, "frame length (0x%04X)",
                  sim::chip::kFrameLengthLines);
    std::snprintf(intLabel, sizeof intLabel, "integration time (0x%04X)",
                  sim::chip::kCoarseIntegrationTime);
    svg.Text(kLeft, kTop - 8, "exposure, lines");
    svg.LegendEntry(kLeft + kWidth - 420, kTop - 8, "#ccc", "", frameLabel, kReferenceWidth);
    svg.LegendEntry(kLeft + kWidth - 210, kTop - 8, "#36c", "", intLabel, kTraceWidth);
    Trace(
        svg, lines, w, [](const WireFrame &f) { return static_cast<double>(f.frameLines); },
        frameLabel, "#ccc", kReferenceWidth);
    Trace(
        svg, lines, w, [](const WireFrame &f) { return static_cast<double>(f.intTime); }, intLabel,
        "#36c", kTraceWidth);
    svg.Frame(lines.area);

    svg.Text(kLeft, gain.area.top - 8, "total gain, analog x digital (logarithmic)");
    svg.LegendEntry(kLeft + kWidth - 420, gain.area.top - 8, "#2a2", "4 3", "start-up's end", 1.5);
    svg.LegendEntry(kLeft + kWidth - 250, gain.area.top - 8, "#d33", "", "finding", 1.0);
    svg.LegendEntry(kLeft + kWidth - 130, gain.area.top - 8, "#e90", "", "gain", kTraceWidth);
    Trace(svg, gain, w, TotalGain, "gain", "#e90", kTraceWidth);
    svg.Frame(gain.area);

    for (double t = 0; t <= endMs / unit + 1e-9; t += step) {
        svg.XTick(gain.area, gain.X(t * unit), TickLabel(t));
    }
    svg.XLabel(gain.area, seconds ? "time in the capture, s" : "time in the capture, ms");
    return svg.Finish();
}

}  // namespace ar0330::simcli

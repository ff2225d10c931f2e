// SPDX-License-Identifier: MIT
// --plot: a capture's frames on the camera run's colours: the exposure in
// lines (frame length under the integration time) on a linear scale over the
// range they take, and the total gain, logarithmic, against the capture's
// time, the last burst as long as its frame; the start-up's end a green
// line, each finding a red one with its number and kind.
#include <algorithm>
#include <cmath>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "svg.h"
#include "wire_frames.h"

namespace ar0330::simcli {
namespace {

constexpr double kPanel = 150;

// The frame holds register codes; each is converted to a factor before multiplying, so 2x analog
// and 1.5x digital give 3x.
double TotalGain(const WireFrame &f) {
    return sim::chip::AnalogGainOfCode(f.againCode) * sim::chip::DigitalGainOf(f.dgain);
}

// A value held from one burst to the next is a step; points where it
// changes, the last held to the end of the time scale.
void Trace(Svg &svg, const Scale &x, const Scale &y, const WireFrames &w,
           double (*value)(const WireFrame &), const std::string &name, const char *colour,
           double width) {
    Points points;
    for (std::size_t i = 0; i < w.frames.size(); ++i) {
        const double at = y(value(w.frames[i]));
        if (!points.empty() && points.back().second != at) {
            points.emplace_back(x(w.frames[i].ms), points.back().second);
        }
        if (points.empty() || points.back().second != at || i + 1 == w.frames.size()) {
            points.emplace_back(x(w.frames[i].ms), at);
        }
    }
    if (!points.empty()) {
        points.emplace_back(x(x.high), points.back().second);
        svg.Path("trace", points, colour, width, "", name);
    }
}

// Findings at one time are drawn side by side, each line a few pixels from
// the one before; in the upper panel each has its number and kind, labels
// that would overlap a row lower.
void Marks(Svg &svg, const Area &a, const Scale &x, const WireFrames &w, bool labels) {
    if (w.startupEndMs >= 0) {
        svg.Line(x(w.startupEndMs), a.top, x(w.startupEndMs), a.top + a.height, "#2a2", 1.5, "4 3");
    }
    constexpr double kApart = 3.0, kLabelWidth = 70.0, kRow = 10.0;
    constexpr int kRows = 12;
    double last = -1e9, lastLabel = -1e9;
    int row = 0;
    for (const WireFinding &f : w.findings) {
        const double at = std::max(std::floor(x(f.ms)), last + kApart);
        svg.Line(at, a.top, at, a.top + a.height, "#d33", 1.0);
        last = at;
        if (labels) {
            row = at - lastLabel < kLabelWidth ? (row + 1) % kRows : 0;
            lastLabel = row == 0 ? at : lastLabel;
            svg.Text(at + 2, a.top + kRow * (row + 1), std::to_string(f.number) + " " + f.kind,
                     "#d33", "start", 9);
        }
    }
}

}  // namespace

std::string WirePlotSvg(const WireFrames &w, const std::string &title) {
    Svg svg(kStripLeft + kStripWidth + 30, kStripTop + 2 * (kPanel + kStripGap) + 20);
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
    const Area upper = StripArea(0, kPanel), lower = StripArea(1, kPanel);
    const Scale x = Scale::Across(upper, 0, endMs);
    const Scale lines = Scale::Up(upper, std::floor(minLines / lineStep) * lineStep,
                                  std::ceil(maxLines / lineStep) * lineStep, false, kStripInset);
    const Scale gain =
        Scale::Up(lower, 1, std::exp2(std::ceil(std::log2(maxGain))), true, kStripInset);

    // Time in seconds where the capture is longer than two.
    const bool seconds = endMs >= 2000;
    const double unit = seconds ? 1000.0 : 1.0;
    const double step = NiceStep(endMs / unit, 8);
    for (const Area &a : {upper, lower}) {
        for (double t = 0; t <= endMs / unit + 1e-9; t += step) {
            svg.XGrid(a, x(t * unit));
        }
    }
    for (double v = lines.low; v <= lines.high + lineStep / 2; v += lineStep) {
        svg.YGrid(upper, lines(v));
        svg.YTick(upper, lines(v), TickLabel(v));
    }
    for (double g = 1; g <= gain.high; g *= 2) {
        svg.YGrid(lower, gain(g));
        svg.YTick(lower, gain(g), TickLabel(g, "x"));
    }
    Marks(svg, upper, x, w, true);
    Marks(svg, lower, x, w, false);

    const std::string frameLabel = "frame length (" + Hex(sim::chip::kFrameLengthLines, 4) + ")";
    const std::string intLabel =
        "integration time (" + Hex(sim::chip::kCoarseIntegrationTime, 4) + ")";
    // Legends end at the strips' right.
    const double right = kStripLeft + kStripWidth;
    svg.Text(kStripLeft, upper.top - 8, "exposure, lines");
    svg.LegendEntry(right - 420, upper.top - 8, "#ccc", "", frameLabel, kReferenceWidth);
    svg.LegendEntry(right - 210, upper.top - 8, "#36c", "", intLabel, kTraceWidth);
    Trace(svg, x, lines, w, Of<&WireFrame::frameLines>, frameLabel, "#ccc", kReferenceWidth);
    Trace(svg, x, lines, w, Of<&WireFrame::intTime>, intLabel, "#36c", kTraceWidth);
    svg.Frame(upper);

    svg.Text(kStripLeft, lower.top - 8, "total gain, analog x digital (logarithmic)");
    svg.LegendEntry(right - 420, lower.top - 8, "#2a2", "4 3", "start-up's end", 1.5);
    svg.LegendEntry(right - 250, lower.top - 8, "#d33", "", "finding", 1.0);
    svg.LegendEntry(right - 130, lower.top - 8, "#e90", "", "gain", kTraceWidth);
    Trace(svg, x, gain, w, TotalGain, "gain", "#e90", kTraceWidth);
    svg.Frame(lower);

    for (double t = 0; t <= endMs / unit + 1e-9; t += step) {
        svg.XTick(lower, x(t * unit), TickLabel(t));
    }
    svg.XLabel(lower, seconds ? "time in the capture, s" : "time in the capture, ms");
    return svg.Finish();
}

}  // namespace ar0330::simcli

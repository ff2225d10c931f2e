// SPDX-License-Identifier: MIT
#include "exposure_chart.h"
#include "mode_names.h"

#include <algorithm>
#include <cmath>

#include "bringup_options.h"
#include "svg.h"

namespace ar0330::simcli {

namespace {

// A single frame is drawn as a short stroke this wide.
constexpr double kPointWidth = 8.0;
constexpr double kSecondTraceWidth = 1.4;

struct Trace {
    std::string label;
    const char *colour;
    double width;
    double (*value)(const FrameRecord &);
};

double TotalGain(const FrameRecord &r) {
    return r.again * sim::chip::DigitalGainOf(r.dgain);
}

// Of a trace with more points than the panel has pixel columns, the lowest
// and the highest point of each column, in the order of their frames.
Points KeepColumnExtremes(const Points &points) {
    const auto below = [](const auto &a, const auto &b) { return a.second < b.second; };
    Points kept;
    for (auto first = points.begin(); first != points.end();) {
        const auto end = std::find_if(first, points.end(), [&](const auto &p) {
            return std::floor(p.first) != std::floor(first->first);
        });
        // y grows downwards: the highest point has the least y.
        const auto high = std::min_element(first, end, below);
        const auto low = std::max_element(first, end, below);
        kept.push_back(*std::min(low, high));
        if (low != high) {
            kept.push_back(*std::max(low, high));
        }
        first = end;
    }
    return kept;
}

}  // namespace

// Four strips over the frames: the scene in lux on a logarithmic scale, the
// picture level against its target, the integration time with the frame
// length and the total gain, both on logarithmic scales too. In WDR the long
// and the short exposure of each pair are both drawn.
std::string PlotSvg(const std::vector<FrameRecord> &records, const RunOptions &o) {
    const bool wdr = std::any_of(records.begin(), records.end(),
                                 [](const FrameRecord &r) { return r.shortIntTime != 0; });
    constexpr double kPanel = 110;
    Svg svg(kStripLeft + kStripWidth + 30, kStripTop + 4 * (kPanel + kStripGap) + 20);
    svg.Title("AR0330 exposure, " + RequestText(o.request.request, o.minFps) + ", scene " +
              o.scene.Describe(o.frames));
    const auto area = [](int i) { return StripArea(i, kPanel); };
    // The frames across a panel: a single frame stands in the middle.
    const auto frameX = [&](const Area &a, double frame) {
        return records.size() <= 1
                   ? a.left + a.width / 2
                   : a.left + a.width * frame / static_cast<double>(records.size() - 1);
    };

    // Frame grid first, under every trace.
    const double lastFrame = std::max<double>(0, static_cast<double>(records.size()) - 1);
    const double frameStep = std::max(1.0, NiceStep(lastFrame, 8));
    std::vector<double> frameTicks;
    for (double f = 0; f <= lastFrame + 1e-9; f += frameStep) {
        frameTicks.push_back(f);
        for (int i = 0; i < 4; ++i) {
            svg.XGrid(area(i), frameX(area(i), f));
        }
    }

    double luxLow = 1e9, luxHigh = 0, maxLines = 1, maxGain = 2;
    for (const FrameRecord &r : records) {
        luxLow = std::min(luxLow, r.lux);
        luxHigh = std::max(luxHigh, r.lux);
        maxLines = std::max<double>(
            {maxLines, static_cast<double>(r.frameLines), static_cast<double>(r.intTime)});
        maxGain = std::max(maxGain, TotalGain(r));
    }
    if (records.empty()) {
        luxLow = luxHigh = 1;
    }

    // A strip: its vertical scale and ticks, its title and traces, drawn in
    // order, each narrower than the one under it, so that where two coincide
    // both stay in sight; their legend ends at the strip's right.
    int strip = 0;
    const auto draw = [&](const char *heading, double low, double high, bool log,
                          const std::vector<double> &ticks, const char *suffix,
                          const std::vector<Trace> &traces) {
        const Area a = area(strip++);
        const Scale y = Scale::Up(a, low, high, log, kStripInset);
        for (double v : ticks) {
            svg.YGrid(a, y(v));
            svg.YTick(a, y(v), TickLabel(v, suffix));
        }
        svg.Text(a.left, a.top - 8, heading);
        double keyX = a.left + a.width;
        for (auto t = traces.rbegin(); t != traces.rend(); ++t) {
            keyX -= 7.0 * static_cast<double>(t->label.size()) + 44;
            svg.LegendEntry(keyX, a.top - 8, t->colour, "", t->label, t->width);
        }
        for (const Trace &t : traces) {
            Points points;
            for (std::size_t f = 0; f < records.size(); ++f) {
                points.emplace_back(frameX(a, static_cast<double>(f)), y(t.value(records[f])));
            }
            if (points.size() == 1) {
                const auto [middle, at] = points[0];
                points = {{middle - kPointWidth / 2, at}, {middle + kPointWidth / 2, at}};
            } else if (static_cast<double>(points.size()) > 2 * a.width) {
                points = KeepColumnExtremes(points);
            }
            svg.Path("trace", points, t.colour, t.width, "", t.label);
        }
        svg.Frame(a);
    };

    // Scene: whole decades around the run's range, a decade more where the
    // run keeps to one.
    const double decadeLow = std::floor(std::log10(std::max(luxLow, 0.01)));
    const double decadeHigh =
        std::max(decadeLow + 1, std::ceil(std::log10(std::max(luxHigh, 0.01))));
    std::vector<double> decades;
    for (double d = decadeLow; d <= decadeHigh; ++d) {
        decades.push_back(std::pow(10.0, d));
    }
    draw("scene brightness, lux (logarithmic)", decades.front(), decades.back(), true, decades, "",
         {{"scene", "#555", kTraceWidth, Of<&FrameRecord::lux>}});

    // The short exposure of a WDR pair last, in WDR only.
    std::vector<Trace> levels = {
        {"target", "#aee0aa", kReferenceWidth, Of<&FrameRecord::target>},
        {wdr ? "long exposure" : "level", "#d33", kTraceWidth, Of<&FrameRecord::brightness>},
        {"short exposure", "#a3d", kSecondTraceWidth, Of<&FrameRecord::shortBrightness>}};
    levels.resize(wdr ? 3 : 2);
    draw("picture level, 0 to 255", 0, 255, false, {0, 64, 128, 192, 255}, "", levels);

    // Daylight needs a few lines where indoors needs a thousand: decades.
    const double lineTop = std::pow(10.0, std::ceil(std::log10(maxLines)));
    std::vector<double> lineTicks;
    for (double v = 1; v <= lineTop; v *= 10) {
        lineTicks.push_back(v);
    }
    const std::string intRegister = " (" + Hex(sim::chip::kCoarseIntegrationTime, 4) + ")";
    std::vector<Trace> exposures = {
        {"frame length (" + Hex(sim::chip::kFrameLengthLines, 4) + ")", "#ccc", kReferenceWidth,
         Of<&FrameRecord::frameLines>},
        {(wdr ? "long" : "integration time") + intRegister, "#36c", kTraceWidth,
         Of<&FrameRecord::intTime>},
        {"short" + intRegister, "#1a9", kSecondTraceWidth, Of<&FrameRecord::shortIntTime>}};
    exposures.resize(wdr ? 3 : 2);
    draw("exposure, lines (logarithmic)", 1, lineTop, true, lineTicks, "", exposures);

    // A narrow range gets a tick half way up each doubling too.
    const double gainTop = std::exp2(std::ceil(std::log2(maxGain)));
    std::vector<double> doublings;
    for (double g = 1; g <= gainTop; g *= 2) {
        doublings.push_back(g);
        if (gainTop <= 4 && g < gainTop) {
            doublings.push_back(1.5 * g);
        }
    }
    draw("total gain, analog x digital (logarithmic)", 1, gainTop, true, doublings, "x",
         {{"gain", "#e90", kTraceWidth, TotalGain}});

    // The frame axis under the last strip.
    for (double f : frameTicks) {
        svg.XTick(area(3), frameX(area(3), f), TickLabel(f));
    }
    svg.XLabel(area(3), "frame");
    return svg.Finish();
}

}  // namespace ar0330::simcli

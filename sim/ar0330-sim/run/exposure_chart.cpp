// SPDX-License-Identifier: MIT
#include "exposure_chart.h"
#include "mode_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "svg.h"

namespace ar0330::simcli {

namespace {

// Space between a panel's border and the highest or lowest value it draws.
constexpr double kInset = 6.0;
// A single frame is drawn as a short stroke this wide.
constexpr double kPointWidth = 8.0;

// A register's address as the charts label it: 0x and four hex digits.
std::string RegisterName(std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", address);
    return text;
}

struct Trace {
    const char *label;
    const char *colour;
    double width;
    double (*value)(const FrameRecord &);
};

// The frames across a panel: a single frame stands in the middle.
struct FrameAxis {
    std::size_t frames;
    double X(const Svg::Area &a, double frame) const {
        if (frames <= 1) {
            return a.left + a.width / 2;
        }
        return a.left + a.width * frame / static_cast<double>(frames - 1);
    }
};

// Of a trace with more points than the panel has pixel columns, the lowest
// and the highest point of each column, in the order of their frames.
std::vector<std::pair<double, double>> KeepColumnExtremes(
    const std::vector<std::pair<double, double>> &points) {
    std::vector<std::pair<double, double>> kept;
    std::size_t first = 0;
    while (first < points.size()) {
        const double column = std::floor(points[first].first);
        std::size_t low = first, high = first, end = first;
        for (; end < points.size() && std::floor(points[end].first) == column; ++end) {
            low = points[end].second > points[low].second ? end : low;  // y grows downwards
            high = points[end].second < points[high].second ? end : high;
        }
        kept.push_back(points[std::min(low, high)]);
        if (low != high) {
            kept.push_back(points[std::max(low, high)]);
        }
        first = end;
    }
    return kept;
}

// One strip of the chart: its own vertical scale (linear or logarithmic),
// ticks, a title with its unit and a legend, over the shared frame axis.
class Panel {
  public:
    Panel(Svg &svg, const Svg::Area &area, const std::vector<FrameRecord> &records)
        : svg_(svg), area_(area), records_(records), axis_{records.size()} {}

    void Scale(double low, double high, bool logarithmic) {
        log_ = logarithmic;
        low_ = log_ ? std::log10(low) : low;
        high_ = log_ ? std::log10(high) : high;
        if (high_ <= low_) {
            high_ = low_ + 1;
        }
    }
    // The scale's ends lie kInset inside the borders.
    double Y(double value) const {
        const double v = log_ ? std::log10(std::max(value, 1e-9)) : value;
        const double f = std::clamp((v - low_) / (high_ - low_), 0.0, 1.0);
        return area_.top + kInset + (area_.height - 2 * kInset) * (1.0 - f);
    }
    void Ticks(const std::vector<double> &values, const char *suffix) {
        for (double v : values) {
            svg_.GridLine(area_.left, Y(v), area_.left + area_.width, Y(v), true);
            svg_.YTick(area_, Y(v), TickLabel(v, suffix));
        }
    }
    void Title(const std::string &text) { svg_.Text(area_.left, area_.top - 8, text); }
    // Traces are drawn in order, each narrower than the one under it, so that
    // where two coincide both stay in sight.
    void Draw(const std::vector<Trace> &traces) {
        double x = area_.left + area_.width;
        for (auto t = traces.rbegin(); t != traces.rend(); ++t) {
            x -= 7.0 * static_cast<double>(std::strlen(t->label)) + 44;
            svg_.LegendEntry(x, area_.top - 8, t->colour, "", t->label, t->width);
        }
        for (const Trace &t : traces) {
            std::vector<std::pair<double, double>> points;
            for (std::size_t i = 0; i < records_.size(); ++i) {
                points.emplace_back(axis_.X(area_, static_cast<double>(i)),
                                    Y(t.value(records_[i])));
            }
            if (points.size() == 1) {
                const double y = points[0].second, middle = points[0].first;
                points = {{middle - kPointWidth / 2, y}, {middle + kPointWidth / 2, y}};
            } else if (static_cast<double>(points.size()) > 2 * area_.width) {
                points = KeepColumnExtremes(points);
            }
            svg_.Path("trace", points, t.colour, t.width, "", t.label);
        }
        svg_.Frame(area_);
    }

  private:
    Svg &svg_;
    Svg::Area area_;
    const std::vector<FrameRecord> &records_;
    FrameAxis axis_;
    bool log_ = false;
    double low_ = 0, high_ = 1;
};

// Pale and wide under the measured traces: what they are held against.
constexpr double kReferenceWidth = 6.0;
constexpr double kTraceWidth = 2.6;
constexpr double kSecondTraceWidth = 1.4;

}  // namespace

std::string ExposureChartTitle(const RunOptions &o) {
    return "AR0330 exposure, " + RequestText(o.request.request, o.minFps) + ", scene " +
           o.scene.Describe(o.frames);
}

// Four strips over the frames: the scene in lux on a logarithmic scale, the
// picture level against its target, the integration time with the frame
// length and the total gain, both on logarithmic scales too. In WDR the long
// and the short exposure of each pair are both drawn.
std::string PlotSvg(const std::vector<FrameRecord> &records, const std::string &title) {
    const bool wdr = std::any_of(records.begin(), records.end(),
                                 [](const FrameRecord &r) { return r.shortIntTime != 0; });
    constexpr double kLeft = 90, kWidth = 700, kPanel = 110, kGap = 42, kTop = 62;
    Svg svg(kLeft + kWidth + 30, kTop + 4 * (kPanel + kGap) + 20);
    svg.Title(title);
    auto area = [&](int i) { return Svg::Area{kLeft, kTop + i * (kPanel + kGap), kWidth, kPanel}; };

    // Frame grid first, under every trace.
    const Svg::Area bottom = area(3);
    const FrameAxis axis{records.size()};
    const double lastFrame = std::max<double>(0, static_cast<double>(records.size()) - 1);
    const double frameStep = std::max(1.0, NiceStep(lastFrame, 8));
    for (double f = 0; f <= lastFrame + 1e-9; f += frameStep) {
        for (int i = 0; i < 4; ++i) {
            const Svg::Area a = area(i);
            svg.GridLine(axis.X(a, f), a.top, axis.X(a, f), a.top + a.height, true);
        }
    }

    double luxLow = 1e9, luxHigh = 0, maxLines = 1, maxGain = 2;
    for (const FrameRecord &r : records) {
        luxLow = std::min(luxLow, r.lux);
        luxHigh = std::max(luxHigh, r.lux);
        maxLines = std::max<double>(
            {maxLines, static_cast<double>(r.frameLines), static_cast<double>(r.intTime)});
        maxGain = std::max(maxGain, r.again * sim::chip::DigitalGainOf(r.dgain));
    }
    if (records.empty()) {
        luxLow = luxHigh = 1;
    }

    // Scene: whole decades around the run's range, a decade more where the
    // run keeps to one.
    Panel scene(svg, area(0), records);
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
    scene.Draw({{"scene", "#555", kTraceWidth, [](const FrameRecord &r) { return r.lux; }}});

    Panel level(svg, area(1), records);
    level.Scale(0, 255, false);
    level.Ticks({0, 64, 128, 192, 255}, "");
    level.Title("picture level, 0 to 255");
    std::vector<Trace> levels = {
        {"target", "#aee0aa", kReferenceWidth,
         [](const FrameRecord &r) { return static_cast<double>(r.target); }},
        {wdr ? "long exposure" : "level", "#d33", kTraceWidth,
         [](const FrameRecord &r) { return r.brightness; }}};
    if (wdr) {
        levels.push_back({"short exposure", "#a3d", kSecondTraceWidth,
                          [](const FrameRecord &r) { return r.shortBrightness; }});
    }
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
    const std::string frameLabel =
        "frame length (" + RegisterName(sim::chip::kFrameLengthLines) + ")";
    const std::string intRegister = " (" + RegisterName(sim::chip::kCoarseIntegrationTime) + ")";
    const std::string longLabel = (wdr ? "long" : "integration time") + intRegister;
    const std::string shortLabel = "short" + intRegister;
    std::vector<Trace> exposures = {
        {frameLabel.c_str(), "#ccc", kReferenceWidth,
         [](const FrameRecord &r) { return static_cast<double>(r.frameLines); }},
        {longLabel.c_str(), "#36c", kTraceWidth,
         [](const FrameRecord &r) { return static_cast<double>(r.intTime); }}};
    if (wdr) {
        exposures.push_back(
            {shortLabel.c_str(), "#1a9", kSecondTraceWidth,
             [](const FrameRecord &r) { return static_cast<double>(r.shortIntTime); }});
    }
    lines.Draw(exposures);

    Panel gain(svg, area(3), records);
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
    gain.Draw({{"gain", "#e90", kTraceWidth,
                [](const FrameRecord &r) { return r.again * sim::chip::DigitalGainOf(r.dgain); }}});

    // The frame axis under the last strip.
    for (double f = 0; f <= lastFrame + 1e-9; f += frameStep) {
        svg.XTick(bottom, axis.X(bottom, f), TickLabel(f));
    }
    svg.XLabel(bottom, "frame");
    return svg.Finish();
}

}  // namespace ar0330::simcli

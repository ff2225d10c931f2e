// SPDX-License-Identifier: MIT
#include "curves_plot.h"

#include <cstdio>
#include <vector>

#include "svg.h"

namespace ar0330::simcli {
namespace {

// Collects the tone curves present in the ISP record and draws them into one SVG chart returned as
// text. CurvesSvg copies each curve into a Curve entry together with its own full scale, so curves
// of different bit depth share one percent scale. That one list then drives the canvas height, the
// paths and the legend. The entries must therefore be gathered before the Svg is created.
struct Curve {
    const char *label;
    const char *colour;
    const char *dash;  // stroke-dasharray, or empty
    std::vector<double> points;
    double fullScale;
};

template <std::size_t N>
std::vector<double> PointsOf(const std::uint16_t (&points)[N]) {
    return std::vector<double>(points, points + N);
}

}  // namespace

std::string CurvesSvg(const IspCmosDefault &isp, bool wdr, const std::string &title) {
    std::vector<Curve> curves;
    if (wdr && isp.stWdrCurves.bPresent) {
        curves.push_back({"WDR long exposure (au16LongCurve, 257 points, full scale 65535)", "#36c",
                          "", PointsOf(isp.stWdrCurves.au16LongCurve), 65535});
        curves.push_back({"WDR short exposure (au16ShortCurve, 33 points, full scale 65535)",
                          "#e90", "6 3", PointsOf(isp.stWdrCurves.au16ShortCurve), 65535});
    }
    if (isp.stToneCurve.bPresent) {
        curves.push_back({wdr ? "WDR tone curve (au16Curve, 257 points, full scale 4095)"
                              : "linear gamma (au16Curve, 257 points, full scale 4095)",
                          "#d33", "", PointsOf(isp.stToneCurve.au16Curve), 4095});
    }

    // The legend sits under the chart, a line per curve.
    Svg svg(640, 500 + 20.0 * static_cast<double>(curves.size()));
    const Svg::Area area{80, 50, 520, 380};
    svg.Title(title);
    svg.Frame(area);
    for (int percent = 0; percent <= 100; percent += 10) {
        const double x = area.left + area.width * percent / 100.0;
        // SVG y grows downwards, hence the 1 minus: 0 percent falls at y 430 and 100 percent at y
        // 50.
        const double y = area.top + area.height * (1.0 - percent / 100.0);
        const bool major = percent % 20 == 0;
        svg.GridLine(x, area.top, x, area.top + area.height, major);
        svg.GridLine(area.left, y, area.left + area.width, y, major);
        if (major) {
            svg.XTick(area, x, std::to_string(percent));
            svg.YTick(area, y, std::to_string(percent));
        }
    }
    svg.XLabel(area, "input, % of full scale (curve point / last point)");
    svg.YLabel(area, "output, % of full scale");

    // The step of 20 is added before each entry, so the first legend line sits at y 500 and a
    // third at 540, inside the 560 units that three curves give the canvas.
    double legendY = area.top + area.height + 50;
    for (const Curve &c : curves) {
        std::vector<std::pair<double, double>> xy;
        // The last index, not the count, spans the width: with 257 points, index 128 is 128/256 of
        // the way, at x 340, and index 256 meets the right edge at 600.
        const double last = static_cast<double>(c.points.size() - 1);
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            xy.emplace_back(area.left + area.width * static_cast<double>(i) / last,
                            area.top + area.height * (1.0 - c.points[i] / c.fullScale));
        }
        svg.Path("curve", xy, c.colour, 2, c.dash);
        legendY += 20;
        svg.LegendEntry(area.left, legendY, c.colour, c.dash, c.label);
    }
    return svg.Finish();
}

}  // namespace ar0330::simcli

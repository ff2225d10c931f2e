// SPDX-License-Identifier: MIT
#include "curves_plot.h"

#include <iterator>
#include <vector>

#include "ar0330_chip.h"
#include "bringup_options.h"
#include "sensor/again_table.h"
#include "svg.h"

namespace ar0330::simcli {
namespace {

// A diamond around a point, for a gain step.
Points Diamond(double x, double y) {
    constexpr double r = 4;
    return {{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
}

constexpr double kGainPanelHeight = 220;
// Under the panel: its ticks, its axis label and a legend of two lines.
constexpr double kGainPanelFoot = 100;

// The driver's analog gain steps in a panel of their own: each step's gain
// over its code for 0x3060, on a gain axis of doublings, over the chip's
// gain for every code up to the last step's.
void DrawGainSteps(Svg &svg, double top) {
    const Area area{80, top, 520, kGainPanelHeight};
    const int lastCode = static_cast<int>(kAgainTable[kAgainSteps - 1].code);
    const double highest = kAgainMax / double{AR0330_AE_GAIN_UNIT};
    const Scale x = Scale::Across(area, 0, lastCode);
    const Scale y = Scale::Up(area, 1, highest, true);
    svg.Text(area.left, top - 12,
             "analog gain steps: the code of each for 0x3060 and its gain (cmos_calc_again)");
    svg.Frame(area);
    // Codes every 8, the coarse steps (every 16) major; gains at each
    // doubling (major) and half way up it.
    for (int code = 0; code <= lastCode; code += 8) {
        svg.XGrid(area, x(code), code % 16 == 0);
        svg.XTick(area, x(code), Hex(code, 2));
    }
    for (double factor = 1; factor <= highest; factor *= 2) {
        for (const double tick : {factor, 1.5 * factor}) {
            if (tick <= highest) {
                svg.YGrid(area, y(tick), tick == factor);
                svg.YTick(area, y(tick), TickLabel(tick, "x"));
            }
        }
    }
    svg.XLabel(area, "analog gain code (0x3060)");
    svg.YLabel(area, "gain (logarithmic)");

    constexpr const char *kChip = "#999";
    constexpr const char *kStep = "#d33";
    Points chip;
    for (int code = 0; code <= lastCode; ++code) {
        chip.emplace_back(x(code), y(sim::chip::AnalogGainOfCode(code)));
    }
    svg.Path("chip", chip, kChip, 1.5);
    for (const AgainStep &step : kAgainTable) {
        svg.Path("step", Diamond(x(step.code), y(step.gain / double{AR0330_AE_GAIN_UNIT})), kStep,
                 1.5);
    }

    const double legend = area.top + area.height + 60;
    svg.LegendEntry(area.left, legend, kChip, "", "the chip's gain for each code", 1.5);
    svg.Path("key", Diamond(area.left + 12, legend + 16), kStep, 1.5);
    svg.Text(area.left + 30, legend + 20,
             "the driver's " + std::to_string(kAgainSteps) + " steps: the AE's gain of each (" +
                 std::to_string(AR0330_AE_GAIN_UNIT) + " = 1x) at its code");
}

}  // namespace

std::string CurvesSvg(const IspCmosDefault &isp, bool wdr, const std::string &title) {
    const bool wdrCurves = wdr && isp.stWdrCurves.bPresent;
    const int curves = (wdrCurves ? 2 : 0) + (isp.stToneCurve.bPresent ? 1 : 0);
    // The legend sits under the chart, a line per curve; the gain steps'
    // panel under it.
    const double gainTop = 540 + 20.0 * curves;
    Svg svg(640, gainTop + kGainPanelHeight + kGainPanelFoot);
    const Area area{80, 50, 520, 380};
    const Scale x = Scale::Across(area, 0, 100);
    const Scale y = Scale::Up(area, 0, 100);
    svg.Title(title);
    svg.Frame(area);
    for (int percent = 0; percent <= 100; percent += 10) {
        const bool major = percent % 20 == 0;
        svg.XGrid(area, x(percent), major);
        svg.YGrid(area, y(percent), major);
        if (major) {
            svg.XTick(area, x(percent), std::to_string(percent));
            svg.YTick(area, y(percent), std::to_string(percent));
        }
    }
    svg.XLabel(area, "input, % of full scale (curve point / last point)");
    svg.YLabel(area, "output, % of full scale");

    // A curve's points over the input range, its legend a line lower each.
    double legendY = area.top + area.height + 50;
    const auto curve = [&](const char *label, const char *colour, const char *dash,
                           const auto &values, double fullScale) {
        const Scale in = Scale::Across(area, 0, static_cast<double>(std::size(values) - 1));
        const Scale out = Scale::Up(area, 0, fullScale);
        Points points;
        for (std::size_t i = 0; i < std::size(values); ++i) {
            points.emplace_back(in(static_cast<double>(i)), out(values[i]));
        }
        svg.Path("curve", points, colour, 2, dash);
        legendY += 20;
        svg.LegendEntry(area.left, legendY, colour, dash, label);
    };
    if (wdrCurves) {
        curve("WDR long exposure (au16LongCurve, 257 points, full scale 65535)", "#36c", "",
              isp.stWdrCurves.au16LongCurve, 65535);
        curve("WDR short exposure (au16ShortCurve, 33 points, full scale 65535)", "#e90", "6 3",
              isp.stWdrCurves.au16ShortCurve, 65535);
    }
    if (isp.stToneCurve.bPresent) {
        curve(wdr ? "WDR tone curve (au16Curve, 257 points, full scale 4095)"
                  : "linear gamma (au16Curve, 257 points, full scale 4095)",
              "#d33", "", isp.stToneCurve.au16Curve, 4095);
    }
    DrawGainSteps(svg, gainTop);
    return svg.Finish();
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The exposure chart, the tone-curve chart, the run's last line and the rows
// of defaults, against figures stated here: the chart geometry (panels 700
// wide from x 90, 110 high from y 62, 214, 366 and 518, their scales 6 inside
// the borders; the curve chart's area from 80,50 to 600,430, its gain steps'
// panel 520 wide from x 80 and 220 high from y 540 + 20 a tone curve), the
// driver's limits, its gain steps and the line rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gain_steps.h"
#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

constexpr double kPanelLeft = 90, kPanelRight = 790, kPanelHeight = 110, kInset = 6;
constexpr double kPanelTop[] = {62, 214, 366, 518};

struct Trace {
    std::string name;
    double width = 0;
    std::vector<std::pair<double, double>> points;
};

// "M x y L x y ...", read by hand: a long path is too much for std::regex.
std::vector<std::pair<double, double>> PointsOf(const std::string &d) {
    std::vector<std::pair<double, double>> points;
    const char *p = d.c_str();
    while (*p == 'M' || *p == 'L') {
        char *end = nullptr;
        const double x = std::strtod(p + 1, &end);
        const double y = std::strtod(end, &end);
        points.emplace_back(x, y);
        p = end + (*end == ' ' ? 1 : 0);
    }
    EXPECT_EQ(*p, '\0') << d;
    return points;
}

std::string Attribute(const std::string &tag, const std::string &name) {
    const std::size_t start = tag.find(" " + name + "=\"");
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t value = start + name.size() + 3;
    return tag.substr(value, tag.find('"', value) - value);
}

// The traces of an exposure chart (or the curves of a curve chart) in the
// order they are drawn.
std::vector<Trace> Traces(const std::string &svg, const char *cls = "trace") {
    const std::string open = std::string("<path class=\"") + cls + "\"";
    std::vector<Trace> traces;
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        traces.push_back({Attribute(tag, "data-name"), std::stod(Attribute(tag, "stroke-width")),
                          PointsOf(Attribute(tag, "d"))});
    }
    return traces;
}

const Trace *Named(const std::vector<Trace> &traces, const std::string &name) {
    for (const Trace &t : traces) {
        if (t.name == name) {
            return &t;
        }
    }
    ADD_FAILURE() << "no trace " << name;
    return nullptr;
}

// The title, its lines joined.
std::string Title(const std::string &svg) {
    static const std::regex line("<text class=\"title\"[^>]*>([^<]*)</text>");
    std::string title;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), line); m != std::sregex_iterator();
         ++m) {
        title += (title.empty() ? "" : " ") + (*m)[1].str();
    }
    return title;
}

// The tick labels left of a panel, top to bottom.
std::vector<std::string> TickLabels(const std::string &svg, int panel) {
    std::vector<std::pair<double, std::string>> ticks;
    static const std::regex tick(
        "<text x=\"82.00\" y=\"([0-9.]+)\"[^>]*text-anchor=\"end\">([^<]*)<");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), tick); m != std::sregex_iterator();
         ++m) {
        const double y = std::stod((*m)[1]) - 4;  // the label stands 4 below its tick
        if (y >= kPanelTop[panel] && y <= kPanelTop[panel] + kPanelHeight) {
            ticks.emplace_back(y, (*m)[2]);
        }
    }
    std::sort(ticks.begin(), ticks.end());
    std::vector<std::string> labels;
    for (const auto &t : ticks) {
        labels.push_back(t.second);
    }
    return labels;
}

int PanelOf(const std::string &trace) {
    if (trace == "scene") {
        return 0;
    }
    if (trace == "target" || trace == "level" || trace.find("exposure") != std::string::npos) {
        return 1;
    }
    return trace == "gain" ? 3 : 2;
}

class ChartTest : public SimTest {
  protected:
    std::string Chart(const std::string &args) {
        const Result result = Run(args + " --plot '" + Path("p.svg") + "'");
        EXPECT_EQ(result.exitCode, 0) << args << ": " << result.err;
        last_ = result;
        return ReadFile(Path("p.svg"));
    }
    Result last_;
};

TEST_F(ChartTest, TitlesNameSizeRateWdrModeAndScene) {
    struct Case {
        const char *args;
        const char *title;
    };
    const Case exposure[] = {
        {"--frames 5 --fps 25 --wdr 2to1-half --scene const:300",
         "AR0330 exposure, 1920x1080 at 25 fps, 2to1 half-rate WDR, scene constant 300 lux"},
        {"--frames 5 --fps 25 --wdr 2to1-full --scene const:300",
         "AR0330 exposure, 1920x1080 at 25 fps, 2to1 full-rate WDR, scene constant 300 lux"},
        {"--frames 40 --size 2048x1536 --min-fps 10 --scene step:5:20000@10",
         "AR0330 exposure, 2048x1536 at 30 fps (down to 10), linear, scene 5 lux, stepping to "
         "20000 lux at frame 10"},
        {"--frames 8 --size 2304x1296 --fps 29.97 --scene ramp:10:1000",
         "AR0330 exposure, 2304x1296 at 29.97 fps, linear, scene ramp from 10 to 1000 lux"},
    };
    for (const Case &c : exposure) {
        EXPECT_EQ(Title(Chart(c.args)), c.title);
    }
    const Case curves[] = {
        {"--wdr 2to1-half --fps 20 --size 2304x1296",
         "AR0330 tone curves, 2304x1296 at 20 fps, 2to1 half-rate WDR"},
        {"--wdr 2to1-full --fps 20 --size 2304x1296",
         "AR0330 tone curves, 2304x1296 at 20 fps, 2to1 full-rate WDR"},
        {"--size 2048x1536 --fps 25", "AR0330 tone curves, 2048x1536 at 25 fps, linear"},
    };
    for (const Case &c : curves) {
        const Result result =
            Run("defaults " + std::string(c.args) + " --plot-curves '" + Path("c.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Title(ReadFile(Path("c.svg"))), c.title);
    }
}

// Constant scenes on a decade, in daylight beyond full scale and in the dark
// at the highest gain: every point of every trace inside its panel's scale.
TEST_F(ChartTest, TracesStayOffThePanelBorders) {
    struct Case {
        const char *args;
        const char *trace;
        double y;  // where that trace lies throughout
    };
    const Case cases[] = {
        {"--frames 20 --scene const:100", "scene", 62 + kPanelHeight - kInset},
        {"--frames 20 --scene const:9000000 --wdr 2to1-full", "long exposure", 214 + kInset},
        {"--frames 60 --scene const:0.001", "scene", 62 + kPanelHeight - kInset},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::vector<Trace> traces = Traces(Chart(c.args));
        ASSERT_GE(traces.size(), 6u);
        for (const Trace &t : traces) {
            const double top = kPanelTop[PanelOf(t.name)];
            for (const auto &[x, y] : t.points) {
                EXPECT_GE(y, top + kInset) << t.name;
                EXPECT_LE(y, top + kPanelHeight - kInset) << t.name;
                EXPECT_GE(x, kPanelLeft) << t.name;
                EXPECT_LE(x, kPanelRight) << t.name;
            }
        }
        const Trace *held = Named(traces, c.trace);
        ASSERT_NE(held, nullptr);
        for (const auto &point : held->points) {
            EXPECT_DOUBLE_EQ(point.second, c.y);
        }
    }
}

TEST_F(ChartTest, LogarithmicAxesReadInWholeNumbers) {
    const std::string svg = Chart("--frames 20 --scene step:0.5:2000000");
    EXPECT_EQ(TickLabels(svg, 0),
              (std::vector<std::string>{"10000000", "1000000", "100000", "10000", "1000", "100",
                                        "10", "1", "0.1"}));
    const std::vector<std::string> lines = TickLabels(svg, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"10000", "1000", "100", "10", "1"}));
}

// A narrow gain range gets a tick half way up each doubling, each labelled
// as it is: 1x, 1.5x, 2x, never two of one label.
TEST_F(ChartTest, GainTicksAreDistinct) {
    const std::string svg = Chart("--frames 20 --scene const:300");
    EXPECT_EQ(TickLabels(svg, 3), (std::vector<std::string>{"2x", "1.5x", "1x"}));
    for (const char *args : {"--frames 60 --scene const:0.001", "--frames 60 --scene const:20"}) {
        SCOPED_TRACE(args);
        std::vector<std::string> ticks = TickLabels(Chart(args), 3);
        std::sort(ticks.begin(), ticks.end());
        EXPECT_EQ(std::adjacent_find(ticks.begin(), ticks.end()), ticks.end());
    }
}

// A title too long for the chart's width is broken after a comma into two
// lines that fit; one that fits stays whole. A title reads the same either
// way, and a run of one frame names only the scene that frame saw.
TEST_F(ChartTest, TitlesFitTheChart) {
    struct Case {
        const char *args;
        int lines;
        const char *title;
    };
    const Case cases[] = {
        {"--frames 40 --size 2048x1536 --min-fps 10.125 --wdr 2to1-half --scene "
         "step:0.125:12345.5@10",
         2,
         "AR0330 exposure, 2048x1536 at 30 fps (down to 10.125), 2to1 half-rate WDR, scene "
         "0.125 lux, stepping to 12345.5 lux at frame 10"},
        {"--frames 5 --scene const:300", 1,
         "AR0330 exposure, 1920x1080 at 30 fps, linear, scene constant 300 lux"},
        {"--frames 1", 1, "AR0330 exposure, 1920x1080 at 30 fps, linear, scene constant 10000 lux"},
        {"--frames 1 --scene ramp:10:1000", 1,
         "AR0330 exposure, 1920x1080 at 30 fps, linear, scene constant 10 lux"},
    };
    static const std::regex line(
        "<text class=\"title\" x=\"([0-9.]+)\"[^>]*font-size=\"([0-9.]+)\">([^<]*)</text>");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string svg = Chart(c.args);
        EXPECT_EQ(Title(svg), c.title);
        int lines = 0;
        for (auto m = std::sregex_iterator(svg.begin(), svg.end(), line);
             m != std::sregex_iterator(); ++m, ++lines) {
            // Digits, the widest common characters, take 0.64 of the font size.
            const double right = std::stod((*m)[1]) +
                                 0.64 * std::stod((*m)[2]) * static_cast<double>((*m)[3].length());
            EXPECT_LE(right, 820 - 16) << (*m)[3];
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// The gain axis reaches the run's largest gain: 8x analog times 2047/128
// digital, 127.94x, under the tick of 128x at the top of the scale.
TEST_F(ChartTest, TheGainAxisCoversTheLargestGain) {
    const std::string svg = Chart("--frames 60 --scene const:0.001 --csv '" + Path("r.csv") + "'");
    EXPECT_NE(ReadFile(Path("r.csv")).find(",48,8,2047,"), std::string::npos);
    const std::vector<std::string> ticks = TickLabels(svg, 3);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), "128x");
    EXPECT_EQ(ticks.back(), "1x");
    EXPECT_NE(svg.find("<text x=\"82.00\" y=\"528.00\" fill=\"#000\" text-anchor=\"end\">128x<"),
              std::string::npos);
    const std::vector<Trace> traces = Traces(svg);
    const Trace *gain = Named(traces, "gain");
    ASSERT_NE(gain, nullptr);
    // log2(127.94) / 7 of the scale's 98 from its bottom at 622.
    EXPECT_NEAR(gain->points.back().second, 622 - 98 * std::log2(8 * 2047 / 128.0) / 7, 0.01);
}

// Where a trace meets what it is held against, it is drawn over it and
// narrower: in low light the integration time runs two lines under the
// frame length, a settled level on its target.
TEST_F(ChartTest, NoTraceHidesUnderAnother) {
    struct Case {
        const char *args;
        const char *under, *over;
    };
    for (const Case &c :
         {Case{"--frames 40 --scene const:2 --min-fps 10", "frame length (0x300A)",
               "integration time (0x3012)"},
          Case{"--frames 40 --scene const:300", "target", "level"},
          Case{"--frames 40 --scene const:2 --wdr 2to1-half", "long (0x3012)", "short (0x3012)"}}) {
        SCOPED_TRACE(c.args);
        const std::vector<Trace> traces = Traces(Chart(c.args));
        const Trace *under = Named(traces, c.under);
        const Trace *over = Named(traces, c.over);
        ASSERT_TRUE(under != nullptr && over != nullptr);
        EXPECT_LT(under - traces.data(), over - traces.data()) << "drawn first";
        EXPECT_GT(under->width, over->width);
    }
    const std::vector<Trace> dark = Traces(Chart("--frames 40 --scene const:2 --min-fps 10"));
    EXPECT_NEAR(Named(dark, "frame length (0x300A)")->points.back().second,
                Named(dark, "integration time (0x3012)")->points.back().second, 0.2);
}

// One frame stands in the middle of the axis as a stroke 8 wide.
TEST_F(ChartTest, ASingleFrameIsDrawn) {
    const std::vector<Trace> traces = Traces(Chart("--frames 1"));
    ASSERT_EQ(traces.size(), 6u);
    for (const Trace &t : traces) {
        ASSERT_EQ(t.points.size(), 2u) << t.name;
        EXPECT_DOUBLE_EQ(t.points[0].first, 436);
        EXPECT_DOUBLE_EQ(t.points[1].first, 444);
        EXPECT_DOUBLE_EQ(t.points[0].second, t.points[1].second);
    }
}

// 20000 frames over 700 columns: at most the highest and the lowest point of
// each column, and the extremes of the run among them.
TEST_F(ChartTest, LongRunsKeepEachColumnsExtremes) {
    const std::string svg = Chart("--frames 20000 --scene step:100:10000@10000");
    EXPECT_LT(svg.size(), 150000u);
    const std::vector<Trace> traces = Traces(svg);
    for (const Trace &t : traces) {
        EXPECT_LE(t.points.size(), 1400u) << t.name;
    }
    // The scene from 100 lux at the bottom of its two decades to 10000 at the top.
    const Trace *scene = Named(traces, "scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_DOUBLE_EQ(scene->points.front().second, 166);
    EXPECT_DOUBLE_EQ(scene->points.back().second, 68);
    // The frame of full scale after the step, 255 at the top of the level scale.
    const Trace *level = Named(traces, "level");
    ASSERT_NE(level, nullptr);
    const double highest =
        std::min_element(level->points.begin(), level->points.end(), [](auto &a, auto &b) {
            return a.second < b.second;
        })->second;
    EXPECT_DOUBLE_EQ(highest, 220);
}

TEST_F(ChartTest, EveryToneCurveEndsOnTheTopEdge) {
    for (const char *wdr : {"none", "2to1-half", "2to1-full"}) {
        SCOPED_TRACE(wdr);
        const Result result =
            Run(std::string("defaults --wdr ") + wdr + " --plot-curves '" + Path("c.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<Trace> curves = Traces(ReadFile(Path("c.svg")), "curve");
        ASSERT_EQ(curves.size(), std::string(wdr) == "none" ? 1u : 3u);
        for (const Trace &c : curves) {
            EXPECT_EQ(c.points.front(), (std::pair<double, double>{80, 430}));
            EXPECT_EQ(c.points.back(), (std::pair<double, double>{600, 50}));
        }
    }
}

class GainPanelTest : public ChartTest {
  protected:
    static constexpr double kLeft = 80, kWidth = 520, kHeight = 220;
    static constexpr double kLastCode = 0x30;

    void Load(const char *wdr) {
        const Result result =
            Run(std::string("defaults --wdr ") + wdr + " --plot-curves '" + Path("c.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        svg_ = ReadFile(Path("c.svg"));
        top_ = 540 + 20 * static_cast<double>(Traces(svg_, "curve").size());
    }

    double X(double code) const { return kLeft + kWidth * code / kLastCode; }
    // A third of the height a doubling, 1x at the bottom.
    double Y(double gain) const { return top_ + kHeight * (1.0 - std::log2(gain) / 3.0); }

    // The labels of the ticks left of (or under) the panel, with where they
    // stand, in the order drawn.
    std::vector<std::pair<double, std::string>> Ticks(bool left) const {
        static const std::regex text(
            "<text x=\"([0-9.]+)\" y=\"([0-9.]+)\" fill=\"#000\" "
            "text-anchor=\"(end|middle)\">([^<]*)<");
        std::vector<std::pair<double, std::string>> ticks;
        for (auto m = std::sregex_iterator(svg_.begin(), svg_.end(), text);
             m != std::sregex_iterator(); ++m) {
            const double x = std::stod((*m)[1]);
            const double y = std::stod((*m)[2]);
            if (left && (*m)[3] == "end" && x == kLeft - 8 && y >= top_ &&
                y <= top_ + kHeight + 4) {
                ticks.emplace_back(y - 4, (*m)[4]);
            } else if (!left && (*m)[3] == "middle" && y == top_ + kHeight + 18) {
                ticks.emplace_back(x, (*m)[4]);
            }
        }
        return ticks;
    }

    std::string svg_;
    double top_ = 0;
};

// Each of the driver's steps is a diamond centred on its code and its gain,
// over the chip's gain at every code from 0 to the last step's; 8x on the
// top edge, 1x on the bottom one.
TEST_F(GainPanelTest, StepsStandAtTheirCodesAndGains) {
    for (const auto &[wdr, top] : {std::pair<const char *, double>{"none", 560},
                                   std::pair<const char *, double>{"2to1-half", 600}}) {
        SCOPED_TRACE(wdr);
        Load(wdr);
        EXPECT_EQ(top_, top);
        const std::vector<Trace> steps = Traces(svg_, "step");
        ASSERT_EQ(steps.size(), std::size(kGainSteps));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const auto &p = steps[i].points;
            ASSERT_EQ(p.size(), 5u);
            EXPECT_NEAR((p[0].first + p[2].first) / 2, X(kGainSteps[i].code), 0.01);
            EXPECT_NEAR(p[0].second, Y(kGainSteps[i].gain / 1024.0), 0.01);
        }
        EXPECT_DOUBLE_EQ(steps.front().points[0].second, top + kHeight);
        EXPECT_DOUBLE_EQ(steps.back().points[0].second, top);
        const std::vector<Trace> chip = Traces(svg_, "chip");
        ASSERT_EQ(chip.size(), 1u);
        ASSERT_EQ(chip[0].points.size(), 0x31u);
        for (std::uint32_t code = 0; code <= 0x30; ++code) {
            EXPECT_NEAR(chip[0].points[code].first, X(code), 0.01) << code;
            EXPECT_NEAR(chip[0].points[code].second, Y(ChipGain(code)), 0.01) << code;
        }
    }
}

// The gain axis is ticked at each doubling and half way up it, each tick
// labelled as it is and 30 or more apart; the codes every 8, in hex, under
// the panel; and nothing stands below the chart's bottom edge.
TEST_F(GainPanelTest, TicksStayReadable) {
    Load("2to1-half");
    const std::vector<std::pair<double, std::string>> gains = Ticks(true);
    std::vector<std::string> labels;
    for (const auto &[y, label] : gains) {
        labels.push_back(label);
        EXPECT_NEAR(y, Y(std::stod(label)), 0.01) << label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1x", "1.5x", "2x", "3x", "4x", "6x", "8x"}));
    for (std::size_t i = 1; i < gains.size(); ++i) {
        EXPECT_GE(gains[i - 1].first - gains[i].first, 30) << gains[i].second;
    }
    const std::vector<std::pair<double, std::string>> codes = Ticks(false);
    const std::vector<std::pair<double, std::string>> expected = {
        {80, "0x00"},    {X(8), "0x08"},  {X(16), "0x10"}, {X(24), "0x18"},
        {X(32), "0x20"}, {X(40), "0x28"}, {600, "0x30"}};
    ASSERT_EQ(codes.size(), expected.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_NEAR(codes[i].first, expected[i].first, 0.01);
        EXPECT_EQ(codes[i].second, expected[i].second);
    }
    static const std::regex height("<svg [^>]* height=\"([0-9.]+)\"");
    static const std::regex y("<text [^>]*y=\"([0-9.]+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg_, m, height));
    const double bottom = std::stod(m[1]);
    EXPECT_EQ(bottom, 920);
    for (auto t = std::sregex_iterator(svg_.begin(), svg_.end(), y); t != std::sregex_iterator();
         ++t) {
        EXPECT_LE(std::stod((*t)[1]) + 4, bottom);
    }
}

TEST_F(ChartTest, TheLastLineNamesTheExposureLimit) {
    struct Case {
        const char *args;
        const char *last;
    };
    const Case cases[] = {
        {"--scene const:9000000",
         "done: 60 frames, last level 255.0 against target 118, clipped at the shortest exposure "
         "(2 lines, 1.00x analog, 1.00x digital): too bright for the target\n"},
        {"--scene const:0.001 --wdr 2to1-full",
         "done: 60 frames, last level 0.3 against target 118, clipped at the longest exposure and "
         "highest gain (1307 lines, 8.00x analog, 15.99x digital): too dark for the target\n"},
        {"--scene const:300", "done: 60 frames, last level 120.1 against target 118\n"},
    };
    for (const Case &c : cases) {
        const Result result = Run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::size_t start = result.out.rfind('\n', result.out.size() - 2) + 1;
        EXPECT_EQ(result.out.substr(start), c.last) << c.args;
    }
}

// Every row of defaults for 2048x1536 at 25 fps in WDR: 51300 lines a
// second, 2052 lines a frame; digital gain 128 = 1x; 12-bit data.
TEST_F(ChartTest, DefaultsGiveUnitsAndFactors) {
    const Result result = Run("defaults --size 2048x1536 --fps 25 --wdr 2to1-half");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::pair<std::string, std::string>> rows;
    // The field in its column of 20, the value after it.
    static const std::regex row("^  .{28} ([a-z].{19}) (.*)$");
    std::istringstream in(result.out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, row)) {
            const std::string field = m[1];
            rows.emplace_back(field.substr(0, field.find_last_not_of(' ') + 1), m[2]);
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"au32Word", "1 0 4095 56 192 10 4 20 200"},
        {"stRowTable", "7 rows of 16"},
        {"au8CurveA", "128 points, 0 to 47"},
        {"au8CurveB", "128 points, 3 to 60"},
        {"au8Block24", "01 00 00 00 DC C8 B9 A8 5D A0 8A 00 00 00 00 00 00 00 08 00 00 00 B3 01"},
        {"au16ShortCurve", "33 points, 0 to 65535"},
        {"au16LongCurve", "257 points, 0 to 65535"},
        {"au16Curve", "257 points, 0 to 4095"},
        {"au8Block8", "01 00 00 00 C0 7F 06 00"},
        {"u32WidthLimit", "2304 pixels"},
        {"u32HeightLimit", "1536 lines"},
        {"au16BlackValue", "168 168 168 168 (of 4095, 12-bit data)"},
        {"f32Fps", "25 fps"},
        {"u32HalfSecondLines", "25650 (51300 lines a second)"},
        {"u32BaseFrameLines", "2052 lines (40.000 ms)"},
        {"u32FrameLines", "2052 lines (40.000 ms)"},
        {"u32FrameLinesLimit", "65535 lines (1277.485 ms)"},
        {"u32IntTimeMin", "2 lines (0.039 ms)"},
        {"u32IntTimeMax", "2050 lines (39.961 ms)"},
        {"u32IntTimeOuterMin", "2 lines (0.039 ms)"},
        {"u32IntTimeOuterMax", "65535 lines (1277.485 ms)"},
        {"u32IntTimeStep", "1 line (0.019 ms)"},
        {"f32IntTimeAccuracy", "1"},
        {"u32IntTimeParam", "0"},
        {"u32AgainMin", "1024 (1x)"},
        {"u32AgainMax", "8192 (8x)"},
        {"u32AgainOuterMin", "1024 (1x)"},
        {"u32AgainOuterMax", "8192 (8x)"},
        {"u32AgainStep", "2"},
        {"f32AgainAccuracy", "0.0078125"},
        {"u32DgainMin", "128 (1x)"},
        {"u32DgainMax", "2047 (15.99x)"},
        {"u32DgainOuterMin", "128 (1x)"},
        {"u32DgainOuterMax", "2047 (15.99x)"},
        {"u32DgainStep", "1"},
        {"f32DgainAccuracy", "0.0078125"},
        {"au8Ramp", "12 24 96 128"},
        {"au8Ramp", "13 40 96 128"},  // linear operation's, beside WDR's
        {"u8Param4", "56"},
        {"u32Param12", "0"},
        {"au32Param128", "1024 256 8 0"},
        {"au32Param400", "0 0"},
        {"au32Param2884", "10 0"},
        // The WDR pair: the short exposure's bound 2050 x 64 / ratio.
        {"u32IntTimeMax", "2050 lines (39.961 ms)"},
        {"ratio 64 (1:1)", "2050 lines (39.961 ms)"},
        {"ratio 256 (4:1)", "512 lines (9.981 ms)"},
        {"ratio 1024 (16:1)", "128 lines (2.495 ms)"},
        {"u16RefColorTemp", "5000 K"},
        {"au16RefGain", "384 256 256 458 (1.500 1.000 1.000 1.789)"},
        {"as32Param", "37 107 -111 200420 128 -148673"},
        {"stTable16.au8Value", "128 128 126 114 104 96 88 80 72 64 56 56 56 56 56 56"},
        {"astColorMatrix", "6315 K"},
        {"astColorMatrix", "3810 K"},
        {"astColorMatrix", "2650 K"},
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace

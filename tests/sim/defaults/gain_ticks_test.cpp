// SPDX-License-Identifier: MIT
// The gain panel's ticks of the exposure chart at the edge of a narrow range:
// up to a 4x range each doubling has a tick half way up too, above it only
// the doublings; every label where its gain lies on the logarithmic scale
// and clear of its neighbours. The panel: the fourth, 110 high from y 518,
// its scale 6 inside the borders (from 622 up to 524), labels 4 below their
// ticks in a 12-unit font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"

namespace ar0330::simtest {
namespace {

constexpr double kScaleBottom = 622, kScaleTop = 524, kFont = 12;

// The labels left of the gain panel with where each stands, top to bottom.
std::vector<std::pair<double, std::string>> GainTicks(const std::string &svg) {
    static const std::regex tick(
        "<text x=\"82.00\" y=\"([0-9.]+)\"[^>]*text-anchor=\"end\">([0-9.]+x)<");
    std::vector<std::pair<double, std::string>> ticks;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), tick); m != std::sregex_iterator();
         ++m) {
        ticks.emplace_back(std::stod((*m)[1]), (*m)[2]);
    }
    return ticks;
}

// The largest total gain of a run's CSV: analog times digital (of 128).
double LargestGain(const std::string &csv) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    double largest = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');) {
            fields.push_back(field);
        }
        if (fields.size() > 7) {
            largest = std::max(largest, std::stod(fields[6]) * std::stod(fields[7]) / 128.0);
        }
    }
    return largest;
}

class GainTicksTest : public SimTest {};

TEST_F(GainTicksTest, TicksStayReadableUpToAFourTimesRange) {
    struct Case {
        const char *scene;
        double above, atMost;  // the run's largest gain lies in this range (at least 2x drawn)
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"const:300", 0.0, 2.0, {"2x", "1.5x", "1x"}},
        {"const:20", 2.0, 4.0, {"4x", "3x", "2x", "1.5x", "1x"}},
        {"const:10", 4.0, 8.0, {"8x", "4x", "2x", "1x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        const Result result = Run("--frames 60 --scene " + std::string(c.scene) + " --csv '" +
                                  Path("r.csv") + "' --plot '" + Path("p.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const double largest = LargestGain(ReadFile(Path("r.csv")));
        ASSERT_GT(largest, c.above);
        ASSERT_LE(largest, c.atMost);
        const auto ticks = GainTicks(ReadFile(Path("p.svg")));
        std::vector<std::string> labels;
        for (const auto &tick : ticks) {
            labels.push_back(tick.second);
        }
        // Drawn from the bottom up; read here top to bottom.
        std::reverse(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.labels);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double gain = std::stod(ticks[i].second);
            const double y =
                kScaleBottom - (kScaleBottom - kScaleTop) * std::log(gain) / std::log(c.atMost);
            EXPECT_NEAR(ticks[i].first, y + 4, 0.01) << ticks[i].second;
            if (i > 0) {
                EXPECT_GE(ticks[i - 1].first - ticks[i].first, kFont)
                    << ticks[i - 1].second << " and " << ticks[i].second << " overlap";
            }
        }
    }
}

}  // namespace
}  // namespace ar0330::simtest

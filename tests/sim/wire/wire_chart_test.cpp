// SPDX-License-Identifier: MIT
// wire --csv and --plot on decoder text made by hand: the start-up's
// findings are rows of the table, and every finding is drawn, numbered and
// named, apart from those at the same time; the last burst holds for its
// frame.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "wire_capture.h"

namespace ar0330::simtest {
namespace {

// Frames of 1308 lines (as the start-up leaves them) at 39270 lines a second.
constexpr double kFrameMs = 1000.0 * 1308 / 39270;

class WireChartTest : public SimTest {};

TEST_F(WireChartTest, FindingsAreRowsAndNumberedMarks) {
    Capture capture;
    Capture::StartUpFault fault;
    fault.write = 5;
    fault.flip = 0x0001;
    capture.StartUp(Run("script --size 1920x1080 --start-up-only").out, fault);
    // Two writes outside the sync table 25 us apart: one pixel column.
    capture.At(400).Register(0x3012, 600).Register(0x300C, 0x04E0).Register(0x300C, 0x04E0);
    capture.At(400 + kFrameMs).Register(0x3012, 700);
    WriteText("cap.txt", capture.Text());
    const Result result =
        Run("wire --size 1920x1080 --samplerate 1M '" + Path("cap.txt") + "' --csv '" +
            Path("frames.csv") + "' --plot '" + Path("frames.svg") + "'");
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("\nfindings     3\n"), std::string::npos) << result.out;

    // The start-up's finding at the time the report gives it.
    std::smatch at;
    ASSERT_TRUE(std::regex_search(result.out, at,
                                  std::regex(R"(transfer 5 at sample \d+ \(([0-9.]+)0* ms\): 0x)")))
        << result.out;
    const std::string csv = ReadFile(Path("frames.csv"));
    std::smatch row;
    ASSERT_TRUE(
        std::regex_search(csv, row, std::regex(R"(\nstart-up,([0-9.]+),,,,,,1,1:differs\n)")))
        << csv;
    EXPECT_NEAR(std::stod(row[1]), std::stod(at[1]), 1e-3);
    EXPECT_NE(csv.find("\n0,400,1308,600,0,1,128,2,2:outside 3:outside\n"
                       "1,433.307,1308,700,0,1,128,0,\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(csv.rfind("frame,time_ms,frame_lines,int_time,again_code,again,dgain,findings,kinds\n"
                        "start-up,",
                        0),
              0u)
        << csv;

    const std::string svg = ReadFile(Path("frames.svg"));
    for (const char *label :
         {">1 differs</text>", ">2 outside</text>", ">3 outside</text>", "1920x1080 at 30 fps"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label << "\n" << svg;
    }
    // The finding lines of the upper panel (from its top, y 62), left to right.
    std::vector<double> xs;
    static const std::regex line(R"re(<line x1="([0-9.]+)" y1="62(\.0+)?" [^>]*stroke="#d33")re");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), line); m != std::sregex_iterator();
         ++m) {
        xs.push_back(std::stod((*m)[1]));
    }
    ASSERT_EQ(xs.size(), 3u) << svg;
    EXPECT_GE(xs[2] - xs[1], 3.0);  // at one time, apart
    // The last burst's integration time holds for its frame: 33.3 ms of the
    // 466.6 ms the time axis spans, 50 of its 700 pixels, to the right edge.
    std::smatch trace;
    ASSERT_TRUE(std::regex_search(
        svg, trace, std::regex(R"re(data-name="integration time \(0x3012\)" d="([^"]*)")re")))
        << svg;
    std::vector<double> x;
    const std::string d = trace[1];
    static const std::regex point(R"(([0-9.]+)[ ,]([0-9.]+))");
    for (auto m = std::sregex_iterator(d.begin(), d.end(), point); m != std::sregex_iterator();
         ++m) {
        x.push_back(std::stod((*m)[1]));
    }
    ASSERT_GE(x.size(), 2u) << d;
    EXPECT_NEAR(x.back(), 790.0, 0.5) << d;
    EXPECT_NEAR(x.back() - x[x.size() - 2], 50.0, 1.0) << d;
}

}  // namespace
}  // namespace ar0330::simtest

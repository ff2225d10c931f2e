// SPDX-License-Identifier: MIT
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ar0330::simtest;

// The CSV the simulator writes, by column name.
struct Csv {
    // Names from the first line; the position of a name here selects the cell in each of the rows.
    std::vector<std::string> header;
    // One entry for each line after the header, indexed by frame number in the tests below.
    std::vector<std::vector<std::string>> rows;

    // A plain split at commas, without quoting. An empty last cell is dropped, so "a,b," yields
    // two cells and a lookup in the third column throws instead of giving an empty value.
    explicit Csv(const std::string &text) {
        std::istringstream in(text);
        std::string line;
        bool first = true;
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::stringstream fields(line);
            std::string cell;
            while (std::getline(fields, cell, ',')) {
                cells.push_back(cell);
            }
            (first ? header : rows.emplace_back()) = cells;
            // From here on lines go to rows. emplace_back runs only when the conditional picks it,
            // so the header leaves no empty row behind.
            first = false;
        }
    }
    // Reads the number at the start of the cell and ignores what follows it. A cell without one,
    // or a row out of range, throws, which keeps a damaged CSV from passing as zeros.
    double Number(std::size_t row, const std::string &column) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column) {
                return std::stod(rows.at(row).at(i));
            }
        }
        ADD_FAILURE() << "no column " << column;
        return 0;
    }
    // Gives the cell unparsed, for columns like "writes" that hold a list.
    std::string Text(std::size_t row, const std::string &column) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column) {
                return rows.at(row).at(i);
            }
        }
        // Fails the test but lets it run on; with the empty text returned, a loop over the words
        // does nothing.
        ADD_FAILURE() << "no column " << column;
        return {};
    }
};

TEST_F(SimTest, HelpDescribesTheOptionsAndTheBusMapping) {
    // No mode is chosen, so this one text has to describe the options of the session as well as
    // those for defaults, comparing and I2C commands.
    const Result result = Run("--help");
    EXPECT_EQ(result.exitCode, 0);
    for (const char *text : {"--size",
                             "--fps",
                             "--wdr",
                             "--frames",
                             "--scene",
                             "--realtime",
                             "--trace",
                             "--script",
                             "--pixel-detect",
                             "--i2ctransfer",
                             "--csv",
                             "--plot",
                             "w4@0x10",
                             "--defaults",
                             "--json",
                             "--plot-curves",
                             "--expect",
                             "--compare",
                             "w2@0x10 0x30 0x1a r2",
                             "\"0xADDR 0xVALUE\", four hex digits each",
                             "AR0330_SIM_STATE=FILE",
                             "AR0330_SIM_CHIP_VERSION=0xHHHH"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

TEST_F(SimTest, BadInputGetsOneLineAndExitTwo) {
    // Three ways to break a script: a line that is no hex word, no closing FFFF0000, and a word
    // after the closing one.
    WriteText("bad.txt", "0x301A0001\nnot-a-word\nFFFF0000\n");
    WriteText("open.txt", "301A0001\n");
    WriteText("after.txt", "FFFF0000\n301A0001\n");
    const char *cases[] = {
        "--bogus",
        "--size 1920",
        "--size 19x",
        "--size 1920x1080x2",
        "--size 4000x3000",
        "--fps fast",
        "--fps 60",
        "--wdr 3to1",
        "--min-fps 0.5",
        "--fps 20 --min-fps 25",
        "--frames 0",
        "--frames",
        "--scene step:100",
        "--pixel-detect 20:10",
        "--script does-not-exist.txt",
    };
    for (const char *args : cases) {
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_EQ(Lines(result.err), 1) << args << ": " << result.err;
        // Searching backwards from position 0 allows a match at the very start only, so the
        // program name must open the line.
        EXPECT_EQ(result.err.rfind("ar0330-sim: ", 0), 0u) << args;
    }
    // The options are valid in these runs, so a refusal can come only from reading the script.
    for (const char *script : {"bad.txt", "open.txt", "after.txt"}) {
        const Result result = Run("--frames 1 --script '" + Path(script) + "'");
        EXPECT_EQ(result.exitCode, 2) << script;
        EXPECT_EQ(Lines(result.err), 1) << script << ": " << result.err;
    }
}

// After a step from indoor to daylight the loop brings the picture back to
// its target in both operations.
TEST_F(SimTest, ExposureSettlesAfterASceneStep) {
    for (const char *wdr : {"none", "2to1-half"}) {
        SCOPED_TRACE(wdr);
        // Light goes from 100 to 10000 lux at frame 40, halfway through the 80 frames, so the loop
        // has to settle once in each half.
        const Result result = Run(std::string("--frames 80 --scene step:100:10000@40 --wdr ") +
                                  wdr + " --csv '" + Path("run.csv") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Csv csv(ReadFile(Path("run.csv")));
        ASSERT_EQ(csv.rows.size(), 80u);
        // One late frame from each half. They may be off the target by 11.8 levels, a tenth of
        // 118.
        for (std::size_t settled : {35u, 79u}) {
            const double level = csv.Number(settled, "brightness");
            EXPECT_NEAR(level, csv.Number(settled, "target"), 0.1 * 118) << "frame " << settled;
        }
        // Daylight first overexposes the picture the loop set up indoors.
        EXPECT_GT(csv.Number(40, "brightness"), 200.0);
        // The brighter half must end on the shorter integration time; a loop that lowered only the
        // gain would fail.
        EXPECT_LT(csv.Number(79, "int_time"), csv.Number(35, "int_time"));
    }
}

// In the dark the loop lengthens the frame through the driver before it
// leans on the gain.
TEST_F(SimTest, LowLightLowersTheFrameRateDownToTheFloor) {
    // No --fps is given, so the run begins at the default rate and only --min-fps limits how long
    // a frame may get.
    const Result result =
        Run("--frames 40 --scene const:2 --min-fps 10 --csv '" + Path("dark.csv") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Csv csv(ReadFile(Path("dark.csv")));
    EXPECT_EQ(csv.Number(0, "frame_lines"), 1308);  // as the start-up left it
    // Both this and the frame length are compared exactly: the loop has to land on the floor,
    // neither short of it nor beyond.
    EXPECT_EQ(csv.Number(39, "fps"), 10);
    EXPECT_EQ(csv.Number(39, "frame_lines"), 3927);  // 39270 lines a second / 10
    // Reaching the floor is not enough: the picture must also come within 106.2 to 129.8.
    EXPECT_NEAR(csv.Number(39, "brightness"), 118, 0.1 * 118);
}

// The second integration time of a WDR pair waits a frame: it reaches the
// sensor for the short exposure, after the long one was taken.
TEST_F(SimTest, WdrHonoursTheFrameDelayOfTheSecondIntegrationTime) {
    const Result result =
        Run("--frames 30 --wdr 2to1-full --scene const:300 --csv '" + Path("wdr.csv") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Csv csv(ReadFile(Path("wdr.csv")));
    int delayedWrites = 0;
    // Starts at row 1, since row 0 was taken before the loop wrote an exposure.
    for (std::size_t row = 1; row < csv.rows.size(); ++row) {
        std::istringstream writes(csv.Text(row, "writes"));
        std::string write;
        while (writes >> write) {
            // Both integration times go to register 3012, so writes to it are kept and the others
            // passed over.
            if (write.rfind("3012=", 0) != 0) {
                continue;
            }
            // The mark "(+1)" tells the delayed short exposure from the long one and so selects
            // the column that the value must equal.
            const bool delayed = write.find("(+1)") != std::string::npos;
            // "3012=" is five characters long, and parsing ends at the bracket of "(+1)".
            const double value = std::stod(write.substr(5));
            EXPECT_EQ(value, csv.Number(row, delayed ? "short_int_time" : "int_time"))
                << "frame " << row << " " << write;
            delayedWrites += delayed;
        }
        EXPECT_LT(csv.Number(row, "short_int_time"), csv.Number(row, "int_time")) << row;
    }
    // 30 frames less row 0 leave 29, one delayed write a frame. Without this count a run that
    // wrote nothing would pass.
    EXPECT_EQ(delayedWrites, 29);
}

// Compares the output as a whole with a stored script, so a changed value, order or line end in
// the start-up fails. The build has to define AR0330_SIM_EXPECTED_DIR as a string literal naming
// the directory.
TEST_F(SimTest, PrintsTheStartUpAsI2cTransferCommands) {
    const Result result = Run("--size 2048x1536 --fps 25 --i2ctransfer");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(std::string(AR0330_SIM_EXPECTED_DIR) + "/startup_1536p.sh"));
}

TEST_F(SimTest, ShowsTheDriverMessagesAndRunsAScript) {
    // Four lines but three words, as the comment is skipped: one register write, one pause and the
    // closing word. These give the counts expected in the output below.
    WriteText("script.txt", "# set the test pattern\n0x30700002\nFFFE000A\n0xFFFF0000\n");
    const Result result = Run("--frames 3 --trace --pixel-detect 1:2 --script '" +
                              Path("script.txt") + "' --plot '" + Path("run.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("[driver] linear mode\n"), std::string::npos);
    EXPECT_NE(result.out.find("[driver] Aptina AR0330 sensor 2M-1080p 30fps init success!\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("script.txt: 3 words, 1 register writes (0 failed), 1 pauses"),
              std::string::npos);
    // The three blanks after "host" pad it to the length of "driver" and are part of the match.
    EXPECT_NE(result.out.find("bus: driver write fd"), std::string::npos);
    EXPECT_NE(result.out.find("bus: host   write fd"), std::string::npos);
    // Finding a trace path shows that the chart was written with curves in it, not just that the
    // file exists.
    EXPECT_NE(ReadFile(Path("run.svg")).find("<path class=\"trace\""), std::string::npos);
}

}  // namespace

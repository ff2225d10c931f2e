// SPDX-License-Identifier: MIT
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ar0330::simtest;

// The CSV the simulator writes, by column name.
struct Csv {
    // Cells are paired with header by position: rows[r][i] belongs to the column named header[i].
    // Row 0 is the first line after the header.
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The text is cut at line ends and then at each comma, with no notion of quotes, so a cell
    // must not hold a comma itself. Empty text leaves both header and rows empty.
    explicit Csv(const std::string &text) {
        std::istringstream in(text);
        std::string line;
        // Set only until the first line has been stored, which goes to header; each later line
        // appends a row and fills it.
        bool first = true;
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::stringstream fields(line);
            std::string cell;
            // An empty cell between two commas is kept, but nothing follows a comma that ends the
            // line: "a,,b" gives three cells and "a,b," only two. Such a row is shorter than the
            // header.
            while (std::getline(fields, cell, ',')) {
                cells.push_back(cell);
            }
            (first ? header : rows.emplace_back()) = cells;
            first = false;
        }
    }
    // Searches the header from the left, so the first of two equal names wins. An unknown column
    // marks the test as failed but returns 0 and lets it run on. A row past the end, or one too
    // short for the column, throws from at(), and a cell that does not start with a number throws
    // from stod.
    double Number(std::size_t row, const std::string &column) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column) {
                return std::stod(rows.at(row).at(i));
            }
        }
        ADD_FAILURE() << "no column " << column;
        return 0;
    }
    // The same lookup as Number, with the same failures, but the cell is handed back unparsed.
    // This serves cells such as "writes", which hold several words.
    std::string Text(std::size_t row, const std::string &column) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column) {
                return rows.at(row).at(i);
            }
        }
        ADD_FAILURE() << "no column " << column;
        return {};
    }
};

// Each tool's help names its own options and none of another tool's; the
// overview names the tools and the platform's environment. "help TOOL" and
// -h say the same as --help.
TEST_F(SimTest, EachToolsHelpNamesItsOwnOptionsOnly) {
    // texts must all occur in the tool's help and absent must not; args has to contain "--help",
    // since the loop below cuts the command apart at that word.
    struct Case {
        const char *args;
        std::vector<const char *> texts;
        std::vector<const char *> absent;
    };
    const Case cases[] = {
        {"--help",
         {"run ", "defaults ", "script ", "readback ", "compare ", "decode ", "wire ", "help ",
          "--version", "AR0330_SIM_STATE=FILE", "AR0330_SIM_CHIP_VERSION=0xHHHH"},
         {"--frames"}},
        {"run --help",
         {"--size", "--fps", "--wdr", "--frames", "--scene", "--realtime", "--trace", "--script",
          "--pixel-detect", "--csv", "--plot", "--vcd", "--bus-speed", "--vcd-fault"},
         {"--json", "--sequence", "--i2c-bus", "--samplerate", "--ignore"}},
        {"defaults --help",
         {"--size", "--fps", "--wdr", "--print", "--json", "--plot-curves"},
         {"--frames", "--csv", "--sequence"}},
        {"script --help",
         {"--sequence", "--start-up-only", "--i2c-bus", "--realtime", "w4@0x10"},
         {"--frames", "--ignore", "--json"}},
        {"readback --help",
         {"--i2c-bus", "w2@0x10 0x30 0x1a r2", "\"# first frame: yes|no\"", "\"0xADDR 0xVALUE\"",
          "(\"0x\" optional, either case, any number of digits; written with four)"},
         {"--frames", "--ignore"}},
        {"compare --help", {"--ignore ADDR[,ADDR...]", "--start-up-only", "FILE"}, {"--i2c-bus"}},
        {"decode --help", {"FILE", "\"0xADDR 0xVALUE\""}, {"--sequence", "--ignore"}},
        {"wire --help", {"--samplerate", "--sequence", "FILE"}, {"--frames", "--i2c-bus"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // Only the searches use the flowed text. The comparisons with -h and "help TOOL" further
        // down use the raw output, so those must agree to the last character.
        const std::string help = Flowed(result.out);
        for (const char *text : c.texts) {
            EXPECT_NE(help.find(text), std::string::npos) << text;
        }
        for (const char *text : c.absent) {
            EXPECT_EQ(help.find(text), std::string::npos) << text;
        }
        // For "run --help" flag is 4: replacing the word gives "run -h", and the part before it
        // gives "help run ". For the plain "--help" flag is 0, which gives "-h" and "help " with
        // no tool. The replacement works on a copy because args is cut again afterwards.
        const std::string args = c.args;
        const std::size_t flag = args.find("--help");
        EXPECT_EQ(Run(std::string(args).replace(flag, std::strlen("--help"), "-h")).out,
                  result.out);
        const Result named = Run("help " + args.substr(0, flag));
        EXPECT_EQ(named.exitCode, 0);
        EXPECT_EQ(named.out, result.out);
    }
}

// --version is the program and the project's version, a line of its own,
// before any tool.
TEST_F(SimTest, VersionIsTheProjectsVersion) {
    const Result result = Run("--version");
    EXPECT_EQ(result.exitCode, 0);
    // The version macro is a string literal joined to its neighbours when compiled, and the whole
    // output is compared, so one extra line would fail.
    EXPECT_EQ(result.out, "ar0330-sim " AR0330_PROJECT_VERSION "\n");
    EXPECT_EQ(result.err, "");
    // After a tool's name the option is refused like any other unknown argument.
    EXPECT_EQ(Run("run --version").exitCode, 2);
}

// Without a tool named, ar0330-sim runs the camera session.
TEST_F(SimTest, RunIsTheToolWithoutAName) {
    const Result named = Run("run --fps 25 --frames 3");
    ASSERT_EQ(named.exitCode, 0) << named.err;
    const Result bare = Run("--fps 25 --frames 3");
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.out, named.out);
    EXPECT_EQ(bare.err, named.err);
    // Only the rate was given, so the size and the linear operation in this line are the defaults.
    // As both outputs were found equal, checking one of them is enough.
    EXPECT_NE(named.out.find("request      1920x1080 at 25 fps, linear"), std::string::npos);
}

TEST_F(SimTest, BadInputGetsOneLineAndExitTwo) {
    // Three scripts that fail in different ways: bad.txt has a line that is no word, open.txt
    // lacks the closing FFFF0000, and after.txt goes on after it.
    WriteText("bad.txt", "0x301A0001\nnot-a-word\nFFFF0000\n");
    WriteText("open.txt", "301A0001\n");
    WriteText("after.txt", "FFFF0000\n301A0001\n");
    // Besides malformed values the list has well-formed ones that are out of range or contradict
    // each other, such as a floor of 25 fps above a rate of 20, and files that cannot be read as a
    // script, such as a directory.
    const char *cases[] = {
        "--bogus",
        "bogus",
        "--trace=yes",
        "run --frames 2 extra",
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
        "--script /",
    };
    for (const char *args : cases) {
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_EQ(LineCount(result.err), 1) << args << ": " << result.err;
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with the program's name.
        EXPECT_EQ(result.err.rfind("ar0330-sim: ", 0), 0u) << args;
    }
    // The rest of this command is valid, so the refusal can only come from the script.
    for (const char *script : {"bad.txt", "open.txt", "after.txt"}) {
        const Result result = Run("--frames 1 --script '" + Path(script) + "'");
        EXPECT_EQ(result.exitCode, 2) << script;
        EXPECT_EQ(LineCount(result.err), 1) << script << ": " << result.err;
    }
}

// The command line's refusals in the words scripts rely on, whichever tool
// reads it: the simulator's own, CLI11's, and each reader's with what it takes.
TEST_F(SimTest, CommandLineRefusalsKeepTheirWords) {
    // Each pair is a command line and the message expected for it, without the program's name,
    // which the comparison below puts in front.
    const std::pair<const char *, const char *> cases[] = {
        {"--bogus", "The following argument was not expected: --bogus"},
        {"frobnicate --fps 25", "unknown tool 'frobnicate' (try --help)"},
        {"'' --fps 25", "unknown tool '' (try --help)"},
        {"help frobnicate",
         "TOOL: frobnicate not in {run,defaults,script,readback,compare,decode,wire}"},
        {"run frobnicate", "The following argument was not expected: frobnicate"},
        {"defaults --realtime", "The following argument was not expected: --realtime"},
        {"run --fps", "--fps: 1 required RATE missing"},
        {"script --realtime=yes", "realtime was given a disallowed flag override"},
        {"readback --i2c-bus 1 --i2c-bus 2", "--i2c-bus: At Most 1 required but received 2"},
        {"--trace --frames 2 --trace", "--trace: At Most 1 required but received 2"},
        {"--fps 31", "--fps: invalid frame rate '31' (1 to 30, up to 6 significant digits)"},
        {"--frames 100001", "--frames: Value 100001 not in range 1 to 100000"},
        {"compare --size 4000", "--size: invalid size '4000' (up to 2048x1536 or 2304x1296)"},
        {"compare", "FILE is required"},
        {"decode ''", "FILE: invalid file name ''"},
        {"--vcd-fault drop", "--vcd-fault requires --vcd"},
        {"wire - --live --plot x.svg", "--live excludes --plot"},
    };
    for (const auto &[args, line] : cases) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // The whole of stderr is compared, so usage text or a second message after the refusal
        // would fail here.
        EXPECT_EQ(result.err, std::string("ar0330-sim: ") + line + "\n");
    }
}

// After a step from indoor to daylight the loop brings the picture back to
// its target in both operations.
TEST_F(SimTest, ExposureSettlesAfterASceneStep) {
    for (const char *wdr : {"none", "2to1-half"}) {
        SCOPED_TRACE(wdr);
        const Result result = Run(std::string("--frames 80 --scene step:100:10000@40 --wdr ") +
                                  wdr + " --csv '" + Path("run.csv") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Csv csv(ReadFile(Path("run.csv")));
        // One row per frame makes the row index the frame number. The count is asserted first
        // because the lookups below reach up to row 79.
        ASSERT_EQ(csv.rows.size(), 80u);
        // Frame 35 comes shortly before the step at frame 40 and shows the indoor scene settled;
        // frame 79 is the last and shows daylight settled.
        for (std::size_t settled : {35u, 79u}) {
            const double level = csv.Number(settled, "brightness");
            // The tolerance is a tenth of the level 118, so 11.8 to either side of the target in
            // the same row.
            EXPECT_NEAR(level, csv.Number(settled, "target"), 0.1 * 118) << "frame " << settled;
        }
        // Daylight first overexposes the picture the loop set up indoors.
        EXPECT_GT(csv.Number(40, "brightness"), 200.0);
        EXPECT_LT(csv.Number(79, "int_time"), csv.Number(35, "int_time"));
    }
}

// The loop starts from the exposure the start-up left on the sensor, the one
// frame 0 is taken with: its first step corrects that picture, which then
// reaches the target band within a few frames and is never clipped on the way.
TEST_F(SimTest, ExposureStartsFromWhatTheStartUpLeft) {
    // Which way the loop's first step must move the brightness between frames 0 and 1.
    enum class First { kDown, kUp, kHolds };
    struct Case {
        const char *args;
        First first;
    };
    const Case cases[] = {
        // 1300 lines at 1 fps: far more than 100 lux needs.
        {"--fps 1 --scene const:100", First::kDown},
        {"--fps 1 --scene const:100 --wdr 2to1-half", First::kDown},
        {"--scene const:20", First::kUp},
        // The start-up leaves 635 lines and 1.25x digital gain, just right
        // for this scene: the loop keeps the level, though it splits the
        // exposure anew.
        {"--size 2048x1536 --fps 25 --scene const:127", First::kHolds},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result =
            Run(std::string(c.args) + " --frames 8 --csv '" + Path("start.csv") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Csv csv(ReadFile(Path("start.csv")));
        ASSERT_EQ(csv.rows.size(), 8u);
        // Frame 0 shows what the start-up's exposure gives, and frame 1 is the first picture after
        // the loop has acted.
        const double before = csv.Number(0, "brightness");
        const double after = csv.Number(1, "brightness");
        switch (c.first) {
            case First::kDown:
                // More than 141.6, clearly above the target band, so a drop in frame 1 is a real
                // correction. Here the integration time has to fall as well.
                EXPECT_GT(before, 1.2 * 118);
                EXPECT_LT(csv.Number(1, "int_time"), csv.Number(0, "int_time"));
                EXPECT_LT(after, before);
                break;
            case First::kUp:
                // Less than 94.4, clearly below the band. Only the brightness is checked on the
                // way up.
                EXPECT_LT(before, 0.8 * 118);
                EXPECT_GT(after, before);
                break;
            case First::kHolds:
                EXPECT_NEAR(before, 118, 1.0);
                EXPECT_NEAR(after, before, 1.0);
                break;
        }
        // Frame 0 is left out because the loop had no say in it and a start-up exposure far too
        // long may clip it.
        for (std::size_t frame = 1; frame < 8; ++frame) {
            EXPECT_LT(csv.Number(frame, "brightness"), 254.0) << "frame " << frame;
        }
        // From frame 4 on each picture must lie between 106.2 and 129.8, which allows the loop
        // three steps of correction after frame 0.
        for (std::size_t frame = 4; frame < 8; ++frame) {
            EXPECT_NEAR(csv.Number(frame, "brightness"), 118, 0.1 * 118) << "frame " << frame;
        }
    }
}

// In the dark the loop lengthens the frame through the driver before it
// leans on the gain.
TEST_F(SimTest, LowLightLowersTheFrameRateDownToTheFloor) {
    const Result result =
        Run("--frames 40 --scene const:2 --min-fps 10 --csv '" + Path("dark.csv") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Csv csv(ReadFile(Path("dark.csv")));
    EXPECT_EQ(csv.Number(0, "frame_lines"), 1308);  // as the start-up left it
    // Compared exactly: the rate has to come down all the way to --min-fps and must not pass it.
    EXPECT_EQ(csv.Number(39, "fps"), 10);
    EXPECT_EQ(csv.Number(39, "frame_lines"), 3927);  // 39270 lines a second / 10
    EXPECT_NEAR(csv.Number(39, "brightness"), 118, 0.1 * 118);
}

// The second integration time of a WDR pair waits a frame: it reaches the
// sensor for the short exposure, after the long one was taken.
TEST_F(SimTest, WdrHonoursTheFrameDelayOfTheSecondIntegrationTime) {
    const Result result =
        Run("--frames 30 --wdr 2to1-full --scene const:300 --csv '" + Path("wdr.csv") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Csv csv(ReadFile(Path("wdr.csv")));
    // Counts the delayed writes seen. The checks inside the loop run only for words that match, so
    // without the total a CSV with no such writes would pass unnoticed.
    int delayedWrites = 0;
    for (std::size_t row = 1; row < csv.rows.size(); ++row) {
        // The cell holds the frame's register writes separated by blanks, each as register=value,
        // with "(+1)" attached when the write waited a frame.
        std::istringstream writes(csv.Text(row, "writes"));
        std::string write;
        while (writes >> write) {
            if (write.rfind("3012=", 0) != 0) {
                continue;
            }
            const bool delayed = write.find("(+1)") != std::string::npos;
            // Skips the five characters of "3012=". stod stops at the first character that is not
            // part of the number, so "3012=400(+1)" gives 400.
            const double value = std::stod(write.substr(5));
            // Both times go to the same register, so only the mark tells them apart: a delayed
            // value must be this row's short time, another one its long time.
            EXPECT_EQ(value, csv.Number(row, delayed ? "short_int_time" : "int_time"))
                << "frame " << row << " " << write;
            delayedWrites += delayed;
        }
        EXPECT_LT(csv.Number(row, "short_int_time"), csv.Number(row, "int_time")) << row;
    }
    // 30 frames less row 0, which the loop skips, leave 29 rows with one delayed write each on
    // average.
    EXPECT_EQ(delayedWrites, 29);
}

// Image mode 3 keeps the driver's behaviour, and the summary says what it is.
TEST_F(SimTest, NamesWhatImageModeThreeStarts) {
    const Result mode3 = Run("--size 2304x1296 --frames 1");
    ASSERT_EQ(mode3.exitCode, 0) << mode3.err;
    // Searched as one piece, so the lines must follow each other in this order. The ranges include
    // both ends: 2181 - 134 + 1 = 2048 columns and 1541 - 6 + 1 = 1536 rows.
    EXPECT_NE(mode3.out.find("  image mode   3 (3M 1296p)\n"
                             "  note         starts the 2048x1536 window of image mode 2; the AE "
                             "uses the 1080p line rate of image mode 1\n"
                             "  window       2048x1536, columns 134-2181, rows 6-1541\n"
                             "  frame        1309 lines"),
              std::string::npos)
        << mode3.out;
    for (const char *size : {"1920x1080", "2048x1536"}) {
        const Result other = Run(std::string("--frames 1 --size ") + size);
        ASSERT_EQ(other.exitCode, 0) << other.err;
        EXPECT_EQ(other.out.find("  note "), std::string::npos) << other.out;
    }
}

TEST_F(SimTest, ShowsTheDriverMessagesAndRunsAScript) {
    // The words come with and without 0x, and the comment line is not counted: the summary checked
    // below finds three words, of which one is a register write and one a pause, the last being
    // the closing FFFF0000.
    WriteText("script.txt", "# set the test pattern\n0x30700002\nFFFE000A\n0xFFFF0000\n");
    const Result result = Run("--frames 3 --trace --pixel-detect 1:2 --script '" +
                              Path("script.txt") + "' --plot '" + Path("run.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("[driver] linear mode\n"), std::string::npos);
    EXPECT_NE(result.out.find("[driver] Aptina AR0330 sensor 2M-1080p 30fps init success!\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("script.txt: 3 words, 1 register writes (0 failed), 1 pauses"),
              std::string::npos);
    // The trace has to show both sources of bus traffic, the driver and the host; the extra blanks
    // after "host" line the two up.
    EXPECT_NE(result.out.find("bus: driver write fd"), std::string::npos);
    EXPECT_NE(result.out.find("bus: host   write fd"), std::string::npos);
    EXPECT_NE(ReadFile(Path("run.svg")).find("<path class=\"trace\""), std::string::npos);
}

}  // namespace

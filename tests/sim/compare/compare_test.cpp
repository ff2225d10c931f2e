// SPDX-License-Identifier: MIT
// compare: a capture against the registers the start-up and the first frame
// leave set, its report and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

TEST_F(SimTest, CompareReportsMissingAndExtraRegisters) {
    const std::string mode = "--size 2048x1536 --fps 25";
    Registers capture = AfterReplay(ReadFile(AR0330_SIM_STARTUP_1536P));
    const unsigned dropped = capture.at(0x305E);
    capture.erase(0x305E);
    capture[0x3F00] = 0x0301;
    // Comments, blank lines and either case are fine in a capture.
    WriteText("capture.txt", "# from the board\n\n" + CaptureText(capture) + "0x3000 0x2604\n");
    const Result result = Run("compare '" + Path("capture.txt") + "' " + mode);
    EXPECT_EQ(result.exitCode, 1);
    char missing[64];
    std::snprintf(missing, sizeof missing, "  0x305E  meant 0x%04X  missing\n", dropped);
    EXPECT_NE(result.out.find(missing), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  0x3F00               read 0x0301  extra\n"), std::string::npos);
    EXPECT_NE(result.out.find("  0x3000               read 0x2604  extra\n"), std::string::npos);
    EXPECT_NE(result.out.find(" 0 differ, 1 missing, 2 extra\n"), std::string::npos);

    // The same capture against another mode differs in many registers.
    EXPECT_EQ(Run("compare '" + Path("capture.txt") + "' --wdr 2to1-half").exitCode, 1);
}

// Registers the start-up leaves alone say nothing about it: a capture that
// holds every register as meant and only adds others matches (exit 0), and
// the report lists what it added.
TEST_F(SimTest, CaptureThatOnlyAddsRegistersMatches) {
    const std::string mode = "--size 2048x1536 --fps 25";
    Registers capture = AfterReplay(ReadFile(AR0330_SIM_STARTUP_1536P));
    const std::size_t meant = capture.size();
    capture[0x3000] = 0x2604;
    capture[0x3F00] = 0x0301;
    WriteText("capture.txt", CaptureText(capture));
    const Result result = Run("compare '" + Path("capture.txt") + "' " + mode);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("  0x3000               read 0x2604  extra\n"), std::string::npos);
    EXPECT_NE(result.out.find("  0x3F00               read 0x0301  extra\n"), std::string::npos);
    EXPECT_NE(result.out.find(std::to_string(meant) + " match, 0 differ, 0 missing, 2 extra\n"),
              std::string::npos)
        << result.out;
}

TEST_F(SimTest, BadCapturesGetOneLineNamingTheFileAndLine) {
    struct Case {
        const char *text;
        const char *message;  // behind "FILE:"
    };
    const Case cases[] = {
        {"0x301A 0x10DC\n0x301A\n", "2: unreadable line"},
        {"0x301A 0x10DC 0x0001\n", "1: unreadable line"},
        {"0x30zz 0x0001\n", "1: unreadable line"},
        {"0x 0x0001\n", "1: unreadable line"},
        {"-0x3012 0x0001\n", "1: unreadable line"},
        {"0x3012 0x0001\n0x10000 0x0001\n", "2: address 0x10000 out of range"},
        {"0x3012 0x1FFFF\n", "1: value 0x1FFFF out of range"},
        {"0x3012 0x0001\n\n0x3012 0x0001\n", "3: register 0x3012 given twice (first on line 1)"},
        // Nothing read back: no board whose every register is missing.
        {"", "no register line"},
        {"# size: 1920x1080\n# a comment\n", "no register line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteText("bad.txt", c.text);
        const Result result = Run("compare '" + Path("bad.txt") + "'");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        const std::string where = std::string(c.message).rfind("no ", 0) == 0 ? "': " : ":";
        EXPECT_NE(result.err.find(Path("bad.txt") + where + c.message), std::string::npos)
            << result.err;
        // Refused before anything was compared or the driver ran.
        EXPECT_EQ(result.out, "");
    }
    const Result missing = Run("compare '" + Path("none.txt") + "'");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err,
              "ar0330-sim: cannot read '" + Path("none.txt") + "': No such file or directory\n");
    for (const char *args :
         {"compare", "readback --size 4000x3000", "readback --fps 0", "readback --compare x.txt",
          "readback --i2ctransfer", "readback --ignore 0x3012", "compare x.txt --ignore 0x10000",
          "compare x.txt --ignore 0x3012,0x3012", "compare x.txt --ignore 0x3012 --ignore 3012",
          "compare x.txt --ignore 0x3012,", "compare x.txt --ignore ''", "--start-up-only",
          "defaults --sequence sensor_init_3M_1536p_mipi"}) {
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_EQ(LineCount(result.err), 1) << args << ": " << result.err;
    }
}

// compare says what it compared against where it had to choose: a capture
// without a header against the options' request, a register to ignore that
// the driver never sets, a start-up sequence of another window than the
// request's mode. A capture with a header, or named parts of the request,
// take no note.
TEST_F(SimTest, CompareSaysWhatItAssumes) {
    WriteText("bare.txt", "0x301A 0x10DC\n");
    WriteText("header.txt", "# size: 1920x1080\n0x301A 0x10DC\n");
    const std::string noHeader = "  note: no header in '" + Path("bare.txt") +
                                 "': taken for the request 1920x1080 at 30 fps, linear; --size, "
                                 "--fps and --wdr name another\n";
    const std::string unknown =
        "  0x9999  meant -       read -       ignored, not one the driver "
        "sets\n";
    const std::string known = "  0x301A  meant 0x0004  read 0x10DC  ignored\n";
    const std::string sequence =
        "  note: sensor_init_2M_1080p starts a 1920x1080 window, not the 2048x1536 of image mode 2 "
        "(3M 1536p), which the request selects and the host's frames follow\n";
    struct Case {
        std::string args;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"compare '" + Path("bare.txt") + "'", {noHeader}, {sequence}},
        {"compare '" + Path("bare.txt") + "' --fps 30", {}, {noHeader}},
        {"compare '" + Path("header.txt") + "'", {}, {noHeader}},
        {"compare '" + Path("header.txt") + "' --ignore 0x9999,0x301A", {unknown, known}, {}},
        {"compare '" + Path("bare.txt") + "' --size 2048x1536 --sequence sensor_init_2M_1080p",
         {sequence},
         {noHeader}},
        {"compare '" + Path("bare.txt") + "' --size 2048x1536 --sequence sensor_init_3M_1536p",
         {},
         {"note: sensor_init"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        for (const std::string &line : c.present) {
            EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
        }
        for (const std::string &line : c.absent) {
            EXPECT_EQ(result.out.find(line), std::string::npos) << result.out;
        }
    }
    // The script carries the same note in its header, as a comment.
    const Result script = Run("script --size 2048x1536 --sequence sensor_init_2M_1080p");
    ASSERT_EQ(script.exitCode, 0) << script.err;
    EXPECT_NE(script.out.find("\n# note: sensor_init_2M_1080p starts a 1920x1080 window"),
              std::string::npos)
        << script.out;
}

}  // namespace

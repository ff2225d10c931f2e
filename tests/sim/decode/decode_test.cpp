// SPDX-License-Identifier: MIT
// decode: a capture or a state file explained, against values stated here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// A capture as the read-back prints it, with a header, in image mode 2 at
// 25 fps: 51300 lines a second. The header is the comment lines before the
// registers: a comment behind a register or after them is only a comment.
TEST_F(SimTest, DecodeExplainsACaptureInTheSensorsTerms) {
    WriteText("capture.txt",
              "# AR0330 read-back\n"
              "# size: 2048x1536\n"
              "# frame rate: 25 fps\n"
              "# WDR mode: none\n"
              "0x3000 0x2604\n"
              "0x3002 0x0006\n0x3004 0x0086\n0x3006 0x0605\n0x3008 0x0885\n"
              "0x300A 0x0804\n0x300C 0x045E\n0x3012 0x0401  # frame rate: 30 fps\n"
              "0x301A 0x10DC\n"
              "# size: 1920x1080\n"
              "0x305E 0x00A0\n0x3060 0x0012\n"
              "0x31AC 0x0C0C\n0x3ED2 0x0146\n"
              "# WDR mode: 2to1-full\n");
    const Result result = Run("decode '" + Path("capture.txt") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "[driver] linear mode\n"
              "AR0330 registers in '" +
                  Path("capture.txt") +
                  "': 13\n"
                  "  mode              image mode 2 (3M 1536p), linear, at 25 fps: 51300 lines/s\n"
                  "  window            2048x1536, columns 134-2181, rows 6-1541\n"
                  "  frame length      2052 lines, 25.00 fps at the line rate\n"
                  "  line length       1118 pixel clocks\n"
                  "  integration time  1025 lines, 19.981 ms at the line rate\n"
                  "  analog gain       2.133x (code 0x0012)\n"
                  "  digital gain      1.250x (0x00A0, 0x0080 is 1x)\n"
                  "  reset register    0x10DC: streaming, not in reset, other bits 0x10D8\n"
                  "  chip version      0x2604, an AR0330\n"
                  "other registers: 2\n"
                  "  0x31AC 0x0C0C\n"
                  "  0x3ED2 0x0146\n");
}

// A state file has no header: the options name the mode (here the default,
// image mode 1 at 30 fps, 39270 lines a second). Registers it lacks are
// said to be missing, and values the chip has no meaning for are named.
TEST_F(SimTest, DecodeTakesTheModeFromTheOptionsAndNamesWhatIsMissing) {
    WriteText("board.state",
              "0x3012 0x028D\n0x301A 0x0059\n0x3060 0x1300\n0x3000 0x2605\n0x30FF 0x0001\n");
    const Result result = Run("decode '" + Path("board.state") + "' --fps 30");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(
                  "  mode              image mode 1 (2M 1080p), linear, at 30 fps: 39270 lines/s\n"
                  "  window            not in the file\n"
                  "  frame length      not in the file\n"
                  "  line length       not in the file\n"
                  "  integration time  653 lines, 16.628 ms at the line rate\n"
                  "  analog gain       code 0x1300 is not an analog gain code of the chip\n"
                  "  digital gain      not in the file\n"
                  "  reset register    0x0059: not streaming, soft reset bit set, other bits "
                  "0x0058\n"
                  "  chip version      0x2605, not an AR0330\n"
                  "other registers: 1\n"
                  "  0x30FF 0x0001\n"),
              std::string::npos)
        << result.out;
}

TEST_F(SimTest, DecodeRefusesABadFileWithOneLine) {
    struct Case {
        const char *text;
        const char *args;
        const char *message;  // behind "FILE"
    };
    const Case cases[] = {
        {"0x3012 0x0401\n0x3012\n", "", ":2: unreadable line"},
        {"# size: 2048x1536\n# frame rate: fast\n", "", ":2: unreadable frame rate 'fast'"},
        {"# frame rate: 0.5 fps\n", "", ":1: unreadable frame rate '0.5 fps'"},
        {"# WDR mode: 2to1\n", "", ":1: unreadable WDR mode '2to1'"},
        {"# size: 2048x1536\n0x3012 0x0401\n", "--size 1920x1080",
         "' was taken for 2048x1536 at 30 fps, WDR mode none, sequence sensor_init, first frame "
         "yes; the options name 1920x1080 at 30 fps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteText("bad.txt", c.text);
        const Result result = Run("decode '" + Path("bad.txt") + "' " + c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(Path("bad.txt") + c.message), std::string::npos) << result.err;
    }
    // Read a bounded line at a time: a line longer than any valid one is
    // refused with its number, one of the longest is taken. A file with no
    // register line has nothing to explain.
    const std::string longest = "# " + std::string(4094, 'c') + "\n";
    const std::pair<std::string, std::string> files[] = {
        {"0x3012 0x0401\n\n# " + std::string(5000, 'c') + "\n", ":3: line longer than 4096 bytes"},
        {"0x3012 0x0401 # " + std::string(4096, 'c'), ":1: line longer than 4096 bytes"},
        {"", "': no register line"},
        {"# size: 2048x1536\n\n" + longest, "': no register line"},
    };
    for (const auto &[text, message] : files) {
        SCOPED_TRACE(message);
        WriteText("bad.txt", text);
        const Result result = Run("decode '" + Path("bad.txt") + "'");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(Path("bad.txt") + message), std::string::npos) << result.err;
    }
    // A folder named as the file is a file that cannot be read, for either
    // tool that reads a capture.
    for (const char *tool : {"decode", "compare"}) {
        const Result result = Run(std::string(tool) + " /");
        EXPECT_EQ(result.exitCode, 2) << tool;
        EXPECT_EQ(result.out, "") << tool;
        EXPECT_EQ(result.err, "ar0330-sim: cannot read '/': Is a directory\n") << tool;
    }
    WriteText("long.txt", longest + "0x3012 0x0401\n");
    EXPECT_EQ(Run("decode '" + Path("long.txt") + "'").exitCode, 0);
    // Options of other tools are unknown to decode, and it reads one file.
    for (const char *args : {"decode x.txt --compare y.txt", "decode x.txt --ignore 0x3012",
                             "decode x.txt --start-up-only", "decode x.txt --i2ctransfer",
                             "decode x.txt y.txt", "decode"}) {
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_EQ(result.out, "") << args;
        EXPECT_EQ(LineCount(result.err), 1) << args << ": " << result.err;
    }
}

// "-" is standard input for both tools that read a capture.
TEST_F(SimTest, DecodeAndCompareReadStandardInput) {
    // The header names the request: the 1536p mode shows it was read.
    WriteText("capture.txt", "# size: 2048x1536\n0x3012 0x0401\n");
    for (const char *tool : {"decode", "compare"}) {
        SCOPED_TRACE(tool);
        const std::string command = std::string(AR0330_SIM_EMULATOR) + " '" + AR0330_SIM_PATH +
                                    "' " + tool + " - <'" + Path("capture.txt") + "' >'" +
                                    Path("out") + "' 2>'" + Path("err") + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // compare finds the start-up's other registers missing.
        EXPECT_EQ(WEXITSTATUS(status), std::string(tool) == "decode" ? 0 : 1)
            << ReadFile(Path("err"));
        EXPECT_NE(ReadFile(Path("out")).find("1536p"), std::string::npos) << ReadFile(Path("out"));
    }
    const Result empty = Run("decode -");
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(empty.err,
              "ar0330-sim: standard input: no register line (expected \"0xADDR 0xVALUE\")\n");
}

// Where decode guesses, it says so: a file without a header is read for the
// request of the options (the default where they name none), and window
// registers of another mode than that request's point at it. Mode 3 is
// named for 1296p but starts mode 2's window at mode 1's line rate.
TEST_F(SimTest, DecodeSaysWhatItAssumes) {
    const std::string window1536 = "0x3002 0x0006\n0x3004 0x0086\n0x3006 0x0605\n0x3008 0x0885\n";
    WriteText("board.state", window1536);
    WriteText("header.txt", "# size: 2048x1536\n" + window1536);
    const std::string noHeader = "  note              no header in '" + Path("board.state") +
                                 "': taken for the request 1920x1080 at 30 fps, linear; --size, "
                                 "--fps and --wdr name another\n";
    const std::string otherWindow =
        "  note              a 2048x1536 window is what image mode 2 (3M 1536p) starts: --size "
        "2048x1536 reads the timing of that mode\n";
    const std::string mode3 =
        "  note              starts the 2048x1536 window of image mode 2; the AE uses the 1080p "
        "line rate of image mode 1\n";
    struct Case {
        std::string args;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"decode '" + Path("board.state") + "'", {noHeader, otherWindow}, {mode3}},
        // Naming any part of the request is no guess.
        {"decode '" + Path("board.state") + "' --fps 30", {otherWindow}, {noHeader, mode3}},
        {"decode '" + Path("board.state") + "' --size 2048x1536", {}, {noHeader, otherWindow}},
        {"decode '" + Path("board.state") + "' --size 2304x1296", {mode3}, {noHeader, otherWindow}},
        {"decode '" + Path("header.txt") + "'", {}, {noHeader, otherWindow, mode3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        for (const std::string &line : c.present) {
            EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
        }
        for (const std::string &line : c.absent) {
            EXPECT_EQ(result.out.find(line), std::string::npos) << result.out;
        }
    }
}

}  // namespace

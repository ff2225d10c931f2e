// SPDX-License-Identifier: MIT
// readback and compare: the read-back script and the capture check, without
// the real i2ctransfer (a stand-in on PATH answers from a register file).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

using Registers = std::map<unsigned, unsigned>;

// What a replay leaves on the sensor: the last value written to each register
// since the last soft reset (0x301A with bit 0 set, which clears itself).
Registers AfterReplay(const std::string &script) {
    static const std::regex write(
        "^i2ctransfer -y 0 w4@0x10 0x([0-9a-f]{2}) 0x([0-9a-f]{2}) 0x([0-9a-f]{2}) "
        "0x([0-9a-f]{2})$");
    Registers registers;
    std::istringstream in(script);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, write)) {
            continue;
        }
        const unsigned reg = std::stoul(m[1].str() + m[2].str(), nullptr, 16);
        const unsigned value = std::stoul(m[3].str() + m[4].str(), nullptr, 16);
        if (reg == 0x301A && (value & 1u) != 0) {
            registers.clear();
            registers[reg] = value & ~1u;
        } else {
            registers[reg] = value;
        }
    }
    return registers;
}

std::string CaptureText(const Registers &registers) {
    std::string text;
    char line[32];
    for (const auto &[reg, value] : registers) {
        std::snprintf(line, sizeof line, "0x%04X 0x%04X\n", reg, value);
        text += line;
    }
    return text;
}

class ReadBackTest : public SimTest {
  protected:
    // An i2ctransfer stand-in: checks the command has exactly the shape the
    // script must use and answers as the real tool prints a 2-byte read.
    // The board's chip reads its version, 0x2604, at 0x3000.
    void InstallStandIn(Registers board) {
        board.emplace(0x3000, 0x2604);
        WriteText("board.txt", CaptureText(board));
        ASSERT_EQ(std::system(("mkdir '" + Path("bin") + "'").c_str()), 0);
        WriteText("bin/i2ctransfer",
                  "#!/bin/sh\n"
                  "[ $# -eq 6 ] && [ \"$1 $2 $3 $6\" = '-y 0 w2@0x10 r2' ] || "
                  "{ echo \"bad command: $*\" >&2; exit 2; }\n"
                  "reg=$(printf '0x%02X%02X' \"$4\" \"$5\")\n"
                  "while read -r a v; do\n"
                  "  if [ \"$a\" = \"$reg\" ]; then\n"
                  "    printf '0x%02x 0x%02x\\n' $((v >> 8)) $((v & 255)); exit 0\n"
                  "  fi\n"
                  "done < '" +
                      Path("board.txt") +
                      "'\n"
                      "printf '0x00 0x00\\n'\n");
        ASSERT_EQ(std::system(("chmod +x '" + Path("bin/i2ctransfer") + "'").c_str()), 0);
    }
    // Runs the readback script against the stand-in and returns its capture.
    Result ReadBack(const std::string &args) {
        const Result expect = Run("readback " + args);
        EXPECT_EQ(expect.exitCode, 0) << expect.err;
        WriteText("readback.sh", expect.out);
        const std::string command = "PATH='" + Path("bin") + "':\"$PATH\" sh '" +
                                    Path("readback.sh") + "' >'" + Path("capture.txt") + "' 2>'" +
                                    Path("sh.err") + "'";
        Result result;
        const int status = std::system(command.c_str());
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadFile(Path("capture.txt"));
        result.err = ReadFile(Path("sh.err"));
        return result;
    }
};

const char *const kModes[] = {
    "--size 1920x1080 --fps 30",
    "--size 2048x1536 --fps 25",
    "--size 2048x1536 --fps 30",
    "--size 2304x1296 --fps 30",
    "--size 2304x1296 --fps 25 --wdr 2to1-half",
};

// Every register the start-up leaves set gets one read command, with the
// value the driver meant beside it, in exactly i2ctransfer's syntax.
TEST_F(ReadBackTest, ScriptReadsEveryRegisterTheStartUpLeavesSet) {
    static const std::regex command(
        "^show 0x([0-9A-F]{4}) \\$\\(i2ctransfer -y 0 w2@0x10 0x([0-9a-f]{2}) 0x([0-9a-f]{2}) "
        "r2\\)  # 0x([0-9A-F]{4})$");
    for (const char *mode : kModes) {
        SCOPED_TRACE(mode);
        const Result expect = Run(std::string("readback ") + mode);
        ASSERT_EQ(expect.exitCode, 0) << expect.err;
        EXPECT_EQ(expect.out.rfind("#!/bin/sh\n", 0), 0u);
        Registers meant;
        std::istringstream in(expect.out);
        std::string line;
        std::smatch m;
        int chipChecks = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#' || line.find("i2ctransfer") == std::string::npos) {
                continue;
            }
            // The chip check reads the version register before anything else.
            if (line == "chip=$(i2ctransfer -y 0 w2@0x10 0x30 0x00 r2) || chip='no answer'") {
                EXPECT_TRUE(meant.empty());
                ++chipChecks;
                continue;
            }
            ASSERT_TRUE(std::regex_match(line, m, command)) << line;
            const unsigned reg = std::stoul(m[1], nullptr, 16);
            EXPECT_EQ(reg, std::stoul(m[2].str() + m[3].str(), nullptr, 16)) << line;
            EXPECT_TRUE(meant.emplace(reg, std::stoul(m[4], nullptr, 16)).second) << line;
        }
        const Result replay = Run(std::string("script ") + mode);
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_EQ(chipChecks, 1);
        EXPECT_EQ(meant, AfterReplay(replay.out));
        EXPECT_GT(meant.size(), 30u);
    }
}

// The reviewed 1536p start-up: its replay leaves these registers, which the
// read-back reads and the compare accepts; one register altered on the board
// is reported and fails the compare.
TEST_F(ReadBackTest, ReadBackOfABoardComparesWithTheStartUp) {
    const std::string mode = "--size 2048x1536 --fps 25";
    Registers board =
        AfterReplay(ReadFile(std::string(AR0330_SIM_EXPECTED_DIR) + "/startup_1536p.sh"));
    ASSERT_EQ(board.at(0x301A), 0x10DCu);
    InstallStandIn(board);
    Result capture = ReadBack(mode);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    // The capture says what it was taken for.
    EXPECT_EQ(capture.out,
              "# AR0330 read-back for image mode 2 (3M 1536p), linear, from /dev/i2c-0\n"
              "# size: 2048x1536\n"
              "# frame rate: 25 fps\n"
              "# WDR mode: none\n"
              "# image mode: 2 (3M 1536p)\n"
              "# sequence: sensor_init\n"
              "# first frame: yes\n" +
                  CaptureText(board));
    Result compare = Run("compare '" + Path("capture.txt") + "' " + mode);
    EXPECT_EQ(compare.exitCode, 0) << compare.out << compare.err;
    EXPECT_NE(
        compare.out.find(std::to_string(board.size()) + " match, 0 differ, 0 missing, 0 extra\n"),
        std::string::npos)
        << compare.out;

    board[0x3012] ^= 0x0100;
    ASSERT_EQ(std::system(("rm -r '" + Path("bin") + "'").c_str()), 0);
    InstallStandIn(board);
    capture = ReadBack(mode);
    ASSERT_EQ(capture.exitCode, 0) << capture.err;
    compare = Run("compare '" + Path("capture.txt") + "' " + mode);
    EXPECT_EQ(compare.exitCode, 1);
    char line[64];
    std::snprintf(line, sizeof line, "  0x3012  meant 0x%04X  read 0x%04X  differs\n",
                  board[0x3012] ^ 0x0100, board[0x3012]);
    EXPECT_NE(compare.out.find(line), std::string::npos) << compare.out;
    EXPECT_NE(compare.out.find(" match, 1 differ, 0 missing, 0 extra\n"), std::string::npos);
}

TEST_F(ReadBackTest, CompareReportsMissingAndExtraRegisters) {
    const std::string mode = "--size 2048x1536 --fps 25";
    Registers capture =
        AfterReplay(ReadFile(std::string(AR0330_SIM_EXPECTED_DIR) + "/startup_1536p.sh"));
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
TEST_F(ReadBackTest, CaptureThatOnlyAddsRegistersMatches) {
    const std::string mode = "--size 2048x1536 --fps 25";
    Registers capture =
        AfterReplay(ReadFile(std::string(AR0330_SIM_EXPECTED_DIR) + "/startup_1536p.sh"));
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

TEST_F(ReadBackTest, BadCapturesGetOneLineNamingTheFileAndLine) {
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

// The script for 2048x1536 at 25 fps, against its reviewed snapshot.
TEST_F(SimTest, ScriptMatchesTheReviewedStartUpOf1536pAt25Fps) {
    const Result result = Run("script --size 2048x1536 --fps 25");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(std::string(AR0330_SIM_EXPECTED_DIR) + "/startup_1536p.sh"));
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

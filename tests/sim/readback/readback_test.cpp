// SPDX-License-Identifier: MIT
// readback: the read-back script and the capture it prints of a board,
// without the real i2ctransfer (a stand-in on PATH answers from a register
// file), compared with the start-up.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "board_fixture.h"
#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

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
    Registers board = AfterReplay(ReadFile(AR0330_SIM_STARTUP_1536P));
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

}  // namespace

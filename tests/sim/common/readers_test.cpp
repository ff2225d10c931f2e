// SPDX-License-Identifier: MIT
// Each format is read one way, whichever tool or program reads it: a file of
// register lines is the same to decode's capture reader and to the simulated
// bus's state file, and every reader of a text takes a line of 4096 bytes
// and refuses one of 4097, naming the file and the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

class ReadersTest : public SimTest {
  protected:
    void TearDown() override {
        unsetenv("AR0330_SIM_STATE");
        SimTest::TearDown();
    }
    // ar0330-sim with the simulated bus keeping its sensor in `state`.
    Result RunOnState(const std::string &state, const std::string &args) {
        setenv("AR0330_SIM_STATE", state.c_str(), 1);
        Result result = Run(args);
        unsetenv("AR0330_SIM_STATE");
        return result;
    }
};

// A line of `length` bytes: `text`, then blanks.
std::string Padded(const std::string &text, std::size_t length) {
    return text + std::string(length - text.size(), ' ');
}

TEST_F(ReadersTest, AFileOfRegisterLinesIsTheSameCaptureAndStateFile) {
    const std::string unreadable = "unreadable line (expected \"0xADDR 0xVALUE\")";
    struct Case {
        std::string text;
        std::string shown;    // taken: what decode lists
        std::string refusal;  // refused: behind "PATH:"
    };
    const Case cases[] = {
        // "0x" optional, either case, any number of digits, blanks of any
        // kind, a CRLF line end, comments.
        {"0x1 0x2\n", "  0x0001 0x0002\n", ""},
        {"30F0 1ff\n", "  0x30F0 0x01FF\n", ""},
        {"0X30f0\t0x000001FF  # note\r\n", "  0x30F0 0x01FF\n", ""},
        {"# header\n\n  0x30F0 0x1\v\n", "  0x30F0 0x0001\n", ""},
        {"0x30F0 0x1\n" + Padded("# padded", 4096) + "\n", "  0x30F0 0x0001\n", ""},
        {"0x30F0 0x10000\n", "", "1: value 0x10000 out of range (0 to 0xFFFF)"},
        {"0x130F0 0x1\n", "", "1: address 0x130F0 out of range (0 to 0xFFFF)"},
        {"0x30F0 0x1 0x2\n", "", "1: " + unreadable},
        {"0x30F0 0x\n", "", "1: " + unreadable},
        {"0x30F0 -1\n", "", "1: " + unreadable},
        {"0x30F0 0x1\n0x30f0 0x2\n", "", "2: register 0x30F0 given twice (first on line 1)"},
        {std::string("0x30F0 0x1 # \0\n", 15), "", "1: " + unreadable},
        {"0x30F0 0x1\n" + Padded("", 4097) + "\n", "", "2: line longer than 4096 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        WriteText("file.txt", c.text);
        const Result decoded = Run("decode '" + Path("file.txt") + "'");
        WriteText("sensor.state", c.text);
        const Result state = RunOnState(Path("sensor.state"), "script");
        if (c.refusal.empty()) {
            EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
            EXPECT_NE(decoded.out.find("other registers: 1\n" + c.shown), std::string::npos)
                << decoded.out;
            EXPECT_EQ(state.exitCode, 0) << state.err;
            EXPECT_EQ(state.err.find("ar0330 simulated bus"), std::string::npos) << state.err;
        } else {
            EXPECT_EQ(decoded.exitCode, 2);
            EXPECT_EQ(decoded.err, "ar0330-sim: " + Path("file.txt") + ":" + c.refusal + "\n");
            // The bus does not open: what the tool makes of that is its own.
            const std::string line =
                "ar0330 simulated bus: " + Path("sensor.state") + ":" + c.refusal + "\n";
            const std::size_t at = state.err.find(line);
            EXPECT_NE(at, std::string::npos) << state.err;
            EXPECT_EQ(state.err.find(line, at + 1), std::string::npos) << "said twice";
        }
    }
}

// Every reader of a text file: the capture (as decode, compare and the state
// file read it above), the register script, the decoder's text, saved and
// live. A line of 4096 bytes is read as any other, one of 4097 refused.
TEST_F(ReadersTest, EveryReaderTakesALineOf4096BytesAndRefuses4097) {
    const std::string transfer =
        "0-0 i2c-1: Start\n1-8 i2c-1: Address write: 10\n9-9 i2c-1: ACK\n"
        "10-17 i2c-1: Data write: 30\n18-18 i2c-1: ACK\n19-26 i2c-1: Data write: 12\n"
        "27-27 i2c-1: ACK\n28-35 i2c-1: Data write: 00\n36-36 i2c-1: ACK\n"
        "37-44 i2c-1: Data write: 01\n45-45 i2c-1: ACK\n46-46 i2c-1: Stop\n";
    struct Reader {
        std::string name;
        std::string firstLine;  // padded to the length tried
        std::string rest;
        std::string args;  // FILE stands for the file's path
    };
    const Reader readers[] = {
        {"capture", "0x3012 0x0001", "", "compare FILE"},
        {"script", "0x301A10DC", "0xFFFF0000\n", "--frames 1 --script FILE"},
        // A row the decoder passes over (its warnings, say).
        {"decoder text", "0-0 i2c-1: Warning:", transfer, "wire FILE --samplerate 1M"},
        {"live decoder text", "0-0 i2c-1: Warning:", transfer, "wire FILE --live --samplerate 1M"},
    };
    for (const Reader &reader : readers) {
        for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}}) {
            SCOPED_TRACE(reader.name + ", " + std::to_string(length) + " bytes");
            WriteText("in.txt", Padded(reader.firstLine, length) + "\n" + reader.rest);
            std::string args = reader.args;
            args.replace(args.find("FILE"), 4, "'" + Path("in.txt") + "'");
            const Result result = Run(args);
            const std::string refusal =
                "ar0330-sim: " + Path("in.txt") + ":1: line longer than 4096 bytes\n";
            if (length == 4096) {
                EXPECT_NE(result.exitCode, 2) << result.err;
                EXPECT_EQ(result.err.find("line longer"), std::string::npos) << result.err;
            } else {
                EXPECT_EQ(result.exitCode, 2);
                EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err;
                EXPECT_EQ(LineCount(result.err.substr(result.err.find("ar0330-sim: "))), 1)
                    << result.err;
            }
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Numbers on the command line read one way, through the real program:
// decimal only, nothing around them, ranges checked on the number as
// written, the numbers inside a value (a fault's index, a scene's step) as
// the options themselves; and what is shown keeps the digits given. A value
// is the word after its option, whatever it looks like.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

class NumbersTest : public SimTest {};

TEST_F(NumbersTest, OnlyPlainDecimalsInRangeAreTaken) {
    struct Case {
        std::string args;
        std::string option;  // the one error line names it first,
        std::string value;   // then the value as given
    };
    const Case refused[] = {
        // Hexadecimal, hexadecimal floats, infinities, spaces around.
        {"script --fps 0x10", "--fps: ", "'0x10'"},
        {"script --fps 0x1p4", "--fps: ", "'0x1p4'"},
        {"script --fps inf", "--fps: ", "'inf'"},
        {"script --fps nan", "--fps: ", "'nan'"},
        {"script --fps ' 30'", "--fps: ", "' 30'"},
        {"script --fps '30 '", "--fps: ", "'30 '"},
        {"script --fps .5e1", "--fps: ", "'.5e1'"},
        {"script --fps 5.", "--fps: ", "'5.'"},
        {"--frames 0x10", "--frames: ", "'0x10'"},
        {"--frames ' 5'", "--frames: ", "' 5'"},
        {"--frames '5 '", "--frames: ", "'5 '"},
        {"--frames 2.5", "--frames: ", "'2.5'"},
        {"--frames 1e400000", "--frames: ", "'1e400000'"},
        {"--target 0x20", "--target: ", "'0x20'"},
        {"script --i2c-bus ' 1'", "--i2c-bus: ", "' 1'"},
        {"--pixel-detect 0x1:5", "--pixel-detect: ", "'0x1:5'"},
        {"--scene const:0x10", "--scene: ", "'const:0x10'"},
        {"--scene const:inf", "--scene: ", "'const:inf'"},
        {"--scene 'step:5:50@ 2'", "--scene: ", "'step:5:50@ 2'"},
        {"wire --samplerate 0x10M x", "--samplerate: ", "'0x10M'"},
        {"wire --samplerate ' 1M' x", "--samplerate: ", "' 1M'"},
        // Just outside the range, where rounding would have taken them.
        {"script --fps 30.0000000001", "--fps: ", "'30.0000000001'"},
        {"script --fps 0.99999999", "--fps: ", "'0.99999999'"},
        {"--min-fps 0.9999999999999999999", "--min-fps: ", "'0.9999999999999999999'"},
        {"--frames 100000.0000000001", "--frames: ", "'100000.0000000001'"},
        {"--scene const:10000000.0000", "--scene: ", "'const:10000000.0000'"},
        {"wire --samplerate 1000000000.0000001k x", "--samplerate: ", "'1000000000.0000001k'"},
        {"wire --samplerate 0.999999999999999999 x", "--samplerate: ", "'0.999999999999999999'"},
        // More digits than the value's type holds: run and shown as another.
        {"script --fps 29.9999999", "--fps: ", "'29.9999999'"},
        {"--scene const:9999999.99999999999", "--scene: ", "'const:9999999.99999999999'"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("ar0330-sim: " + c.option, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.value), std::string::npos) << result.err;
    }
    // The same forms in decimal are taken, ends included.
    for (const char *args :
         {"script --fps 30", "script --fps 1", "script --fps 30.00000", "script --fps 3e1",
          "script --fps 29.97", "script --fps +25", "--frames 1e1", "--frames 100000 --help",
          "--scene const:0.001 --frames 1", "--scene const:9999999.9 --frames 1"}) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
}

// A fault's index is a number as --frames is: "1e1" and "+10" are 10, and
// the dump they give is the dump of "10"; what --frames refuses, the index
// refuses too.
TEST_F(NumbersTest, AFaultIndexIsReadAsAnOptionIs) {
    const std::string vcd = "'" + Path("fault.vcd") + "'";
    ASSERT_EQ(Run("--frames 2 --vcd " + vcd + " --vcd-fault nack@10").exitCode, 0);
    const std::string ten = ReadFile(Path("fault.vcd"));
    ASSERT_EQ(Run("--frames 2 --vcd " + vcd + " --vcd-fault nack@11").exitCode, 0);
    ASSERT_NE(ReadFile(Path("fault.vcd")), ten);
    for (const char *index : {"1e1", "+10", "10.0", "0.1e2", "010"}) {
        SCOPED_TRACE(index);
        // Taken in both places: the same number of frames, the same fault.
        EXPECT_EQ(Run(std::string("--frames ") + index + " --help").exitCode, 0);
        const Result result =
            Run("--frames 2 --vcd " + vcd + " --vcd-fault nack@" + std::string(index));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadFile(Path("fault.vcd")), ten);
    }
    for (const char *index : {"0x10", " 10", "10 ", "1e", "10.5", "-1", "1e400000", ""}) {
        SCOPED_TRACE(index);
        const std::string fault = "nack@" + std::string(index);
        const Result result = Run("--frames 2 --vcd " + vcd + " --vcd-fault '" + fault + "'");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("--vcd-fault: invalid fault '" + fault + "'"), std::string::npos)
            << result.err;
        if (*index != '\0') {
            EXPECT_EQ(Run(std::string("--frames '") + index + "'").exitCode, 2);
        }
    }
}

// The largest frame or transfer index is taken wherever one is given, and
// one more is refused as a value out of range: taken, the index reaches the
// run, which says there is no such frame or transfer.
TEST_F(NumbersTest, TheLargestIndexIsTakenAndOneMoreRefused) {
    const std::string vcd = "--frames 2 --vcd '" + Path("fault.vcd") + "' --vcd-fault ";
    struct Case {
        std::string largest;  // taken
        std::string after;    // what the run says of it, if it fails ("" where it runs)
        std::string more;     // refused as a value
        std::string names;
    };
    const Case cases[] = {
        {vcd + "drop@1000000", "no transfer 1000000", vcd + "drop@1000001",
         "--vcd-fault: invalid fault 'drop@1000001'"},
        {vcd + "short-pause@1e6", "no pause 1000000", vcd + "short-pause@1.000001e6",
         "--vcd-fault: invalid fault 'short-pause@1.000001e6'"},
        {"--frames 2 --pixel-detect 0:1000000", "", "--frames 2 --pixel-detect 0:1000001",
         "--pixel-detect: invalid frame window '0:1000001'"},
        {"--frames 2 --scene step:1:2@1000000", "--scene steps after the last of 2 frames",
         "--frames 2 --scene step:1:2@1000001", "--scene: invalid scene 'step:1:2@1000001'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.largest);
        const Result largest = Run(c.largest);
        if (c.after.empty()) {
            EXPECT_EQ(largest.exitCode, 0) << largest.err;
        } else {
            EXPECT_EQ(largest.exitCode, 2);
            EXPECT_NE(largest.err.find(c.after), std::string::npos) << largest.err;
        }
        const Result more = Run(c.more);
        EXPECT_EQ(more.exitCode, 2);
        EXPECT_EQ(LineCount(more.err), 1) << more.err;
        EXPECT_NE(more.err.find(c.names), std::string::npos) << more.err;
        EXPECT_EQ(more.err.find(c.after.empty() ? "\x01" : c.after), std::string::npos);
    }
}

TEST_F(NumbersTest, ValuesAreShownWithTheDigitsGiven) {
    struct Case {
        const char *args;
        const char *shown;
    };
    const Case cases[] = {
        {"--frames 2 --scene const:0.5", "scene        constant 0.5 lux"},
        {"--frames 2 --scene ramp:0.25:1234.5", "ramp from 0.25 to 1234.5 lux"},
        {"--frames 4 --scene step:0.75:12.125@2", "0.75 lux, stepping to 12.125 lux at frame 2"},
        {"--frames 2 --fps 12.3456", "1920x1080 at 12.3456 fps"},
        {"--frames 2 --fps 29.97 --min-fps 7.5", "29.97 fps, down to 7.5 fps"},
        // A frame's table row keeps a dim scene's digits too.
        {"--frames 1 --scene const:0.5", "\n    0      0.5  "},
        // One frame: the step at its middle falls on it, and the title says
        // what that frame saw.
        {"--frames 1", "scene        constant 10000 lux"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    }
}

// A value is the word after its option, whatever it looks like, as getopt
// takes it: one that begins with '-' is read by the option's own reader, a
// file of that name included; an option with no word left has none.
TEST_F(NumbersTest, AValueIsTheWordAfterItsOption) {
    const std::pair<const char *, const char *> refused[] = {
        {"--target -5", "--target: Value -5 not in range 1 to 254"},
        {"compare --ignore -1 x", "--ignore: invalid register list '-1' (each once)"},
        {"--frames 2 --csv", "--csv: 1 required FILE missing"},
        {"script --fps", "--fps: 1 required RATE missing"},
    };
    for (const auto &[args, line] : refused) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, std::string("ar0330-sim: ") + line + "\n");
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "out"}));
    }
    for (const char *csv : {"--csv -x", "--csv=-x", "--csv ./-x"}) {
        SCOPED_TRACE(csv);
        const Result result = Run(std::string("--frames 2 ") + csv);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(LineCount(ReadFile("-x")), 3);
        EXPECT_EQ(std::remove("-x"), 0);
    }
    Result result = Run("--frames 2 --plot '" + Path("-p.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(ReadFile(Path("-p.svg")).find("<svg"), std::string::npos);
    // "-" itself is standard output.
    result = Run("--frames 2 --csv -");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("frame,"), std::string::npos);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Numbers on the command line read one way, through the real program:
// decimal only, nothing around them, ranges checked on the number as
// written, the numbers inside a value (a fault's index, a scene's step) as
// the options themselves; and what is shown keeps the digits given. Option
// values that look like options are taken only as --name=value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

class NumbersTest : public SimTest {};

TEST_F(NumbersTest, OnlyPlainDecimalsInRangeAreTaken) {
    struct Case {
        std::string args;
        std::string names;  // in the one error line
    };
    const Case refused[] = {
        // Hexadecimal, hexadecimal floats, infinities, spaces around.
        {"script --fps 0x10", "'0x10' for --fps"},
        {"script --fps 0x1p4", "'0x1p4' for --fps"},
        {"script --fps inf", "'inf' for --fps"},
        {"script --fps nan", "'nan' for --fps"},
        {"script --fps ' 30'", "' 30' for --fps"},
        {"script --fps '30 '", "'30 ' for --fps"},
        {"script --fps .5e1", "'.5e1' for --fps"},
        {"script --fps 5.", "'5.' for --fps"},
        {"--frames 0x10", "'0x10' for --frames"},
        {"--frames ' 5'", "' 5' for --frames"},
        {"--frames '5 '", "'5 ' for --frames"},
        {"--frames 2.5", "'2.5' for --frames"},
        {"--frames 1e400000", "'1e400000' for --frames"},
        {"--target 0x20", "'0x20' for --target"},
        {"script --i2c-bus ' 1'", "' 1' for --i2c-bus"},
        {"--pixel-detect 0x1:5", "'0x1:5' for --pixel-detect"},
        {"--scene const:0x10", "'const:0x10' for --scene"},
        {"--scene const:inf", "'const:inf' for --scene"},
        {"--scene 'step:5:50@ 2'", "for --scene"},
        {"wire --samplerate 0x10M x", "'0x10M' for --samplerate"},
        {"wire --samplerate ' 1M' x", "' 1M' for --samplerate"},
        // Just outside the range, where rounding would have taken them.
        {"script --fps 30.0000000001", "'30.0000000001' for --fps"},
        {"script --fps 0.99999999", "'0.99999999' for --fps"},
        {"--min-fps 0.9999999999999999999", "for --min-fps"},
        {"--frames 100000.0000000001", "for --frames"},
        {"--scene const:10000000.0000", "for --scene"},
        {"wire --samplerate 1000000000.0000001k x", "for --samplerate"},
        {"wire --samplerate 0.999999999999999999 x", "for --samplerate"},
        // More digits than the value's type holds: run and shown as another.
        {"script --fps 29.9999999", "'29.9999999' for --fps"},
        {"--scene const:9999999.99999999999", "for --scene"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.args);
        const Result result = Run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.names), std::string::npos) << result.err;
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
        EXPECT_EQ(Lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("'" + fault + "' for --vcd-fault"), std::string::npos)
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
         "'drop@1000001' for --vcd-fault"},
        {vcd + "short-pause@1e6", "no pause 1000000", vcd + "short-pause@1.000001e6",
         "'short-pause@1.000001e6' for --vcd-fault"},
        {"--frames 2 --pixel-detect 0:1000000", "", "--frames 2 --pixel-detect 0:1000001",
         "'0:1000001' for --pixel-detect"},
        {"--frames 2 --scene step:1:2@1000000", "--scene steps after the last of 2 frames",
         "--frames 2 --scene step:1:2@1000001", "'step:1:2@1000001' for --scene"},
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
        EXPECT_EQ(Lines(more.err), 1) << more.err;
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

TEST_F(NumbersTest, AValueThatLooksLikeAnOptionIsTakenOnlyWhenSaid) {
    for (const char *args : {"--frames 2 --csv -x", "--frames 2 --plot --frames",
                             "defaults --json -j", "--target -5", "compare --ignore -1 x"}) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(Lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("needs a value"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("looks like an option"), std::string::npos) << result.err;
        EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "out"}));
    }
    // Said with "=" or as a path, it is a file of that name.
    Result result = Run("--frames 2 --csv=-x --plot '" + Path("-p.svg") + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(ReadFile("-x")), 3);
    EXPECT_EQ(std::remove("-x"), 0);
    result = Run("--frames 2 --csv ./-y");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(std::remove("-y"), 0);
    // "-" itself is standard output.
    result = Run("--frames 2 --csv -");
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace

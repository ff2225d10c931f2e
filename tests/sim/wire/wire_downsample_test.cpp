// SPDX-License-Identifier: MIT
// The rate a dump is decoded at: the spacing of its SCL and SDA edges as the
// dump's body gives it, and the factor that keeps every edge on a sample of
// its own (sigrok's VCD input puts an edge at t on sample floor(t / N)).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text_file.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

using simtest::TextFile;

constexpr const char *kHeader =
    "$timescale 1 ns $end\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
    "$var wire 1 \" SDA $end\n$var wire 1 # CLK $end\n$upscope $end\n$enddefinitions $end\n";

bool Scan(const std::string &body, EdgeSpacing &spacing, std::string &error,
          const char *scl = "SCL") {
    std::FILE *file = TextFile(kHeader + body);
    const bool good = ScanVcdEdges(file, scl, "SDA", spacing, error);
    std::fclose(file);
    return good;
}

TEST(WireDownsample, MeasuresTheEdgesOfSclAndSdaAndTheEnd) {
    EdgeSpacing s;
    std::string error;
    // A start, a bit, and a stop; another channel's changes, a level held
    // again and a comment that looks like a time are no edges.
    ASSERT_TRUE(
        Scan("#0\n1!\n1\"\n0#\n#1000\n0\"\n$comment #1100 0! $end\n#1500\n0!\n#1520\n1#\n"
             "#1800\n1\"\n#2000\n1!\n#2600\n1!\n1\"\n#3000 0!\n#5000\n",
             s, error))
        << error;
    EXPECT_EQ(s.Closest(), 200u);             // SDA at 1800, SCL at 2000
    EXPECT_EQ(s.ShortestClockPhase(), 500u);  // low from 1500 to 2000
    EXPECT_EQ(s.Grid(), 100u);                // 1000, 1500, 1800, 2000, 3000
    EXPECT_FALSE(s.Unordered());

    // The levels a dump begins with, given before its first time or in
    // $dumpvars, and its last time: each keeps a sample of its own.
    ASSERT_TRUE(Scan("$dumpvars\n1!\n1\"\n$end\n#10\n#40\n0\"\n#100\n", s, error)) << error;
    EXPECT_EQ(s.Closest(), 30u);
    EXPECT_EQ(s.Grid(), 40u);
    EXPECT_EQ(s.ShortestClockPhase(), EdgeSpacing::kNone);
    ASSERT_TRUE(Scan("#10\n1!\n1\"\n#40\n0\"\n#45\n", s, error)) << error;
    EXPECT_EQ(s.Closest(), 5u);

    // Vectors and the channels named: SCL here is CLK.
    ASSERT_TRUE(Scan("#0\nb1 #\n1\"\n#700\nb0 #\n#900\nb1 #\n#1000\n0!\n#1100\n", s, error, "CLK"))
        << error;
    EXPECT_EQ(s.ShortestClockPhase(), 200u);
    EXPECT_EQ(s.Closest(), 200u);  // the wire named SCL, at 1000, is not the one decoded

    ASSERT_TRUE(Scan("#0\n1!\n#50\n0!\n#20\n1!\n", s, error)) << error;
    EXPECT_TRUE(s.Unordered());
    EXPECT_FALSE(Scan("#0\n1!\n#12a\n0!\n", s, error));
    EXPECT_EQ(error, "unreadable time '#12a' in the dump");
}

// SCL toggled every `phase` from `origin` on, SDA `sdaAfter` after each
// change of SCL, and the end a phase after the last.
EdgeSpacing Clock(std::uint64_t phase, std::uint64_t sdaAfter, std::uint64_t origin = 0) {
    EdgeSpacing s;
    s.Mark(origin);
    s.Level(origin, 0, '1');
    s.Level(origin, 1, '1');
    std::uint64_t t = origin;
    for (int k = 0; k < 4; ++k) {
        t += phase;
        s.Level(t, 0, k % 2 == 0 ? '0' : '1');
        s.Level(t + sdaAfter, 1, k % 2 == 0 ? '0' : '1');
    }
    s.Mark(t + phase);
    return s;
}

TEST(WireDownsample, ChoosesTheLargestFactorThatKeepsEveryEdge) {
    const struct {
        const char *what;
        EdgeSpacing spacing;
        std::uint64_t asked;
        std::uint64_t factor;  // 0: refused with `error`
        const char *error;
    } cases[] = {
        // Phases of 5000 and SDA 1000 after SCL: at most 625 keeps 8 samples
        // a phase; every edge on a grid of 1000, and 500 divides it.
        {"on a grid", Clock(5000, 1000), 0, 500, ""},
        {"a grid with a divisor just under the limit", Clock(7000, 2100), 0, 700, ""},
        // The grid of absolute times (sigrok floors t / N, not t - origin).
        {"off the grid", Clock(5000, 1000, 7), 0, 625, ""},
        {"no divisor of 10 or more", Clock(5003, 1000), 0, 625, ""},
        {"the least factor taken unasked", Clock(80, 40), 0, 10, ""},
        {"one less", Clock(79, 39), 0, 1, ""},
        {"edges closer than the phases ask", Clock(5000, 30, 1), 0, 30, ""},
        {"a divisor of the grid rather than the largest", Clock(5000, 30), 0, 10, ""},
        {"edges too close to be worth it", Clock(5000, 9), 0, 1, ""},
        {"none asked", Clock(5000, 1000), 1, 1, ""},
        {"asked, up to the closest edges", Clock(5000, 1000), 1000, 1000, ""},
        {"asked, one more", Clock(5000, 1000), 1001, 0,
         "its closest edges are 1000 samples apart: --downsample 1001 would put two on one "
         "sample (at most 1000)"},
        {"asked, past the phases' margin", Clock(80, 40), 40, 40, ""},
    };
    for (const auto &c : cases) {
        std::uint64_t factor = 0;
        std::string error;
        const bool chosen = ChooseDownsample(c.spacing, c.asked, factor, error);
        EXPECT_EQ(chosen, c.factor != 0) << c.what << ": " << error;
        EXPECT_EQ(chosen ? std::to_string(factor) : error,
                  chosen ? std::to_string(c.factor) : c.error)
            << c.what;
    }
}

TEST(WireDownsample, ADumpOutOfOrderIsDecodedAsItIs) {
    EdgeSpacing s = Clock(5000, 1000);
    s.Level(100, 1, '0');
    ASSERT_TRUE(s.Unordered());
    std::uint64_t factor = 0;
    std::string error;
    EXPECT_TRUE(ChooseDownsample(s, 0, factor, error));
    EXPECT_EQ(factor, 1u);
    EXPECT_TRUE(ChooseDownsample(s, 1, factor, error));
    EXPECT_FALSE(ChooseDownsample(s, 2, factor, error));
    EXPECT_EQ(error, "the dump's times go backwards: it cannot be downsampled");
}

TEST(WireDownsample, CountsInACoarserUnit) {
    const EdgeSpacing s = Clock(5000, 1000).InUnitsOf(100);
    EXPECT_EQ(s.Closest(), 10u);
    EXPECT_EQ(s.ShortestClockPhase(), 50u);
    EXPECT_EQ(s.Grid(), 10u);
}

}  // namespace
}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// A Saleae analyser's digital export: known by its header, its columns
// chosen by name or number, its rows (changes, not samples) written out as
// the dump sigrok's VCD input decodes, at the rate its times resolve or an
// asked one; and each row it cannot mean refused with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text_file.h"
#include "wire_saleae.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

using simtest::Contents;
using simtest::TextFile;

// Feeds short exports, held as string literals, through the steps an export takes: sniffing its
// kind, reading the header, choosing two columns and converting the rows. The tests compare
// results and exact error texts, so a change of wording fails here too. Convert serves the
// conversion tests: it reads the header and then the rows from one stream, in that order, since
// the header line must be consumed before the rows begin. What comes out is gathered in a
// Converted for the test to compare.
TEST(WireSaleae, IsKnownByItsHeader) {
    const struct {
        std::string head;
        CaptureKind kind;
    } cases[] = {
        {"Time [s],Channel 0,Channel 1\n", CaptureKind::kSaleaeCsv},
        {"Time[s], Channel 0, Channel 1\r\n", CaptureKind::kSaleaeCsv},
        {"\xEF\xBB\xBFTime [s],SCL,SDA\n", CaptureKind::kSaleaeCsv},
        {"time [s],SCL,SDA\n", CaptureKind::kDecoderText},
        {"Time [ms],SCL,SDA\n", CaptureKind::kDecoderText},
        {"Time [", CaptureKind::kDecoderText},
        {"$timescale 1 ns $end\n", CaptureKind::kVcd},
    };
    // The match is strict on case and unit: "time [s]" and "Time [ms]" fall through to decoder
    // text, as does a head cut off at "Time [". A byte order mark or a missing space before the
    // bracket still passes.
    for (const auto &c : cases) {
        EXPECT_EQ(SniffCapture(c.head.data(), c.head.size()), c.kind) << c.head;
    }
}

TEST(WireSaleae, ReadsTheChannelsOfTheHeader) {
    const struct {
        const char *text;
        std::vector<std::string> channels;  // empty: refused with `error`
        const char *error;
    } cases[] = {
        {"Time [s],Channel 0,Channel 1\n0,1,1\n", {"Channel 0", "Channel 1"}, ""},
        {"Time[s], SCL, SDA, Channel 2\r\n", {"SCL", "SDA", "Channel 2"}, ""},
        {"\xEF\xBB\xBFTime [s],D0", {"D0"}, ""},
        {"\"Time [s]\",\"SCL:main\",\"SDA bus\"\n", {"SCL:main", "SDA bus"}, ""},
        {"Time [s]\n0\n", {}, "1: the export's header names no channel"},
        {"0-0 i2c-1: Start\n",
         {},
         "1: not the header of a Saleae export ('Time [s],' and the "
         "channels' names)"},
        {"", {}, "1: not the header of a Saleae export ('Time [s],' and the channels' names)"},
    };
    for (const auto &c : cases) {
        std::FILE *file = TextFile(c.text);
        std::vector<std::string> channels;
        std::string error;
        const bool read = ReadSaleaeHeader(file, channels, error);
        EXPECT_EQ(read, !c.channels.empty()) << c.text << ": " << error;
        // A refused case has an empty list here, so this also demands that a refusal leaves no
        // names behind.
        EXPECT_EQ(channels, c.channels) << c.text;
        EXPECT_EQ(read ? "" : error, c.error) << c.text;
        std::fclose(file);
    }
}

TEST(WireSaleae, ChoosesTheColumnsByNameOrNumber) {
    const std::vector<std::string> saleae = {"Channel 0", "Channel 1"};
    const struct {
        std::vector<std::string> channels;
        // An empty name stands for the default of that line alone: "Channel 0" with no SDA name
        // still finds SDA by its header.
        const char *scl;
        const char *sda;
        bool chosen;
        std::size_t sclColumn, sdaColumn;
        const char *said;  // what `used` says, or the reason it is refused
    } cases[] = {
        {{"SCL", "SDA"}, "", "", true, 0, 1, "SCL and SDA (the default)"},
        {{"VSYNC", "SDA", "SCL", "Channel 3"}, "", "", true, 2, 1, "SCL and SDA (the default)"},
        {{"D0", "D1", "D2"}, "", "", true, 0, 1, "D0 and D1 (the default)"},
        {saleae, "Channel 1", "Channel 0", true, 1, 0, "Channel 1 and Channel 0 (as asked)"},
        {saleae, "0", "1", true, 0, 1, "Channel 0 and Channel 1 (as asked)"},
        {{"VSYNC", "SDA", "SCL"}, "2", "1", true, 2, 1, "SCL and SDA (as asked)"},
        {{"Channel 0", "SDA"}, "Channel 0", "", true, 0, 1, "Channel 0 and SDA (as asked)"},
        // A header that reads as a number is a name first.
        {{"2", "SDA", "SCL"}, "2", "", true, 0, 1, "2 and SDA (as asked)"},
        {{"SCL:main", "SDA bus"},
         "SCL:main",
         "SDA bus",
         true,
         0,
         1,
         "SCL:main and SDA bus (as asked)"},
        {saleae, "", "", false, 0, 0,
         "no channels SCL and SDA, nor D0 and D1, in the capture (it has Channel 0, Channel 1): "
         "name them with --scl and --sda (by header, or by number from 0)"},
        {saleae, "0", "2", false, 0, 0,
         "no channel 2 in the export (its channels from 0: 0 Channel 0, 1 Channel 1)"},
        {saleae, "CLK", "1", false, 0, 0,
         "no channel 'CLK' in the capture (it has Channel 0, Channel 1)"},
    };
    for (const auto &c : cases) {
        SaleaeColumns columns;
        std::string error;
        const bool chosen = ChooseSaleaeColumns(c.channels, c.scl, c.sda, columns, error);
        EXPECT_EQ(chosen, c.chosen) << c.scl << " " << c.sda << ": " << error;
        EXPECT_EQ(chosen ? columns.used : error, c.said);
        if (chosen) {
            // The count is that of all the header's channels, not the two chosen, because the
            // conversion holds each row to the header's width.
            EXPECT_EQ(columns.count, c.channels.size());
            EXPECT_EQ(columns.scl, c.sclColumn) << c.said;
            EXPECT_EQ(columns.sda, c.sdaColumn) << c.said;
        }
    }
}

struct Converted {
    // Stays false when the header is refused, as the conversion is then not run and `error` holds
    // the header's reason.
    bool good = false;
    std::string vcd;
    std::string error;
    EdgeSpacing spacing;
    SaleaeTimes times;
};

// A rate of 0 has the dump written in picoseconds; another value is the sample rate to write it
// at. The columns are given by index, without ChooseSaleaeColumns, so a test can put SCL and SDA
// on another pair.
Converted Convert(const std::string &rows, double rate = 0, std::size_t scl = 0,
                  std::size_t sda = 1) {
    std::FILE *in = TextFile(rows);
    std::FILE *vcd = std::tmpfile();
    SaleaeColumns columns;
    std::vector<std::string> channels;
    Converted c;
    if (ReadSaleaeHeader(in, channels, c.error)) {
        columns.count = channels.size();
        columns.scl = scl;
        columns.sda = sda;
        c.good = ConvertSaleae(in, columns, rate, vcd, c.spacing, c.times, c.error);
    }
    // Read before the close, since a file from tmpfile is gone once closed.
    c.vcd = Contents(vcd);
    std::fclose(vcd);
    std::fclose(in);
    return c;
}

// The timescale is left out because it changes with the rate; each expected dump puts its own line
// in front. The wires are called SCL and SDA whatever the columns were headed.
constexpr const char *kDumpHeader =
    "$scope module saleae $end\n$var wire 1 ! SCL $end\n$var wire 1 \" SDA $end\n"
    "$upscope $end\n$enddefinitions $end\n";

// A start and a stop 12 us long around a trigger, and a row where only
// another channel changes.
constexpr const char *kExport =
    "Time [s],Channel 0,Channel 1,Channel 2\n"
    "-0.000010000,1,1,0\n"
    "-0.000008000,1,0,0\n"
    "-0.000007000,1,0,1\n"
    "-0.000006500,0,0,1\n"
    "0.000000000,1,0,1\n"
    "0.000001000,1,1,1\n";

// Times count from the first row, so -0.000008000 becomes 10 - 8 = 2 us, or #2000000. The row at
// -0.000007000 changes channel 2 alone and leaves no time in the dump.
TEST(WireSaleae, WritesTheChangesOfSclAndSdaAsADump) {
    const Converted c = Convert(kExport);
    ASSERT_TRUE(c.good) << c.error;
    // In picoseconds from the first row; the end a change's distance after
    // the last, as the closest changes are apart (1 us).
    EXPECT_EQ(c.vcd, std::string("$timescale 1 ps $end\n") + kDumpHeader +
                         "#0\n1!\n1\"\n#2000000\n0\"\n#3500000\n0!\n#10000000\n1!\n"
                         "#11000000\n1\"\n#12000000\n");
    EXPECT_EQ(c.times.unitRate, 1e12);
    // The largest power of ten that divides each distance from the first row: 3.5 us allows 100 ns
    // but not 1 us. The grid checked below is their greatest common divisor instead, 500 ns.
    EXPECT_EQ(c.times.resolution, 100000u);  // 100 ns: 10 MHz
    EXPECT_EQ(c.times.first, "-0.000010000");
    EXPECT_EQ(c.times.firstPicoseconds, -10000000);
    EXPECT_EQ(c.spacing.Closest(), 1000000u);
    // SCL falls at 3.5 us and rises at 10 us, which makes 6.5 us. The 3.5 us it is high before
    // that begin at the first row and not at an edge, so they are not counted as a phase.
    EXPECT_EQ(c.spacing.ShortestClockPhase(), 6500000u);
    EXPECT_EQ(c.spacing.Grid(), 500000u);

    // The same export as other versions and tools write it.
    std::string spaced, crlf, blank;
    for (const char *p = kExport; *p != '\0'; ++p) {
        spaced += *p == ',' ? std::string(", ") : std::string(1, *p);
        crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
        blank += *p == '\n' ? std::string("\n\n") : std::string(1, *p);
    }
    for (const std::string &text : {spaced, crlf, blank}) {
        const Converted same = Convert(text);
        EXPECT_TRUE(same.good) << same.error;
        EXPECT_EQ(same.vcd, c.vcd) << text;
    }

    // SCL and SDA from other columns: the row of channel 2 is a change.
    const Converted other = Convert(kExport, 0, 2, 0);
    ASSERT_TRUE(other.good) << other.error;
    // SCL is now channel 2 and SDA channel 0. The closest changes are at 3 and 3.5 us, so the end
    // comes at 10 + 0.5 = 10.5 us. The row at 11 us moves neither line.
    EXPECT_EQ(other.vcd, std::string("$timescale 1 ps $end\n") + kDumpHeader +
                             "#0\n0!\n1\"\n#3000000\n1!\n#3500000\n0\"\n#10000000\n1\"\n"
                             "#10500000\n");
}

TEST(WireSaleae, TakesAnAskedRateAndRefusesOneTooCoarse) {
    const Converted c = Convert(kExport, 1e6);
    ASSERT_TRUE(c.good) << c.error;
    // 3.5 samples at 1 MHz rounds to 4.
    EXPECT_EQ(c.vcd, std::string("$timescale 1000000000 fs $end\n") + kDumpHeader +
                         "#0\n1!\n1\"\n#2\n0\"\n#4\n0!\n#10\n1!\n#11\n1\"\n#12\n");
    EXPECT_EQ(c.times.unitRate, 1e6);
    EXPECT_EQ(c.times.resolution, 1u);
    // At 100 kHz a sample is 10 us, so the second row, 2 us after the first, rounds to sample 0 as
    // well. Merging the two would lose the order of the edges, so the conversion stops there.
    const Converted coarse = Convert(kExport, 1e5);
    EXPECT_FALSE(coarse.good);
    EXPECT_EQ(coarse.error,
              "3: this change and the one before fall on one sample at 100000 Hz: the export is "
              "finer than --samplerate");
}

// Distances from the first row count, not the times themselves: -0.5 and 0.5 resolve to a whole
// second. Beyond twelve decimals a time is rounded to the picosecond: 3000.4 gives 3000 and a step
// of 1000, 3000.5 gives 3001 and a step of 1.
TEST(WireSaleae, ResolvesTheRateOfItsTimes) {
    const struct {
        std::vector<const char *> times;
        std::uint64_t resolution;  // picoseconds
    } cases[] = {
        {{"0", "0.000001"}, 1000000},
        {{"0.000000000", "0.000000040", "0.000000120"}, 10000},  // 25 MHz written in ns
        {{"-0.5", "0.5"}, 1000000000000},
        {{"5.000000001", "5.000000002"}, 1000},
        {{"0", "0.0000000030004"}, 1000},  // a 13th decimal rounded
        {{"0", "0.0000000030005"}, 1},
    };
    for (const auto &c : cases) {
        std::string text = "Time [s],SCL,SDA\n";
        int level = 1;
        for (const char *t : c.times) {
            text += std::string(t) + "," + std::to_string(level) + ",1\n";
            level ^= 1;
        }
        const Converted converted = Convert(text);
        EXPECT_TRUE(converted.good) << converted.error;
        EXPECT_EQ(converted.times.resolution, c.resolution) << text;
    }
}

TEST(WireSaleae, RefusesARowItCannotMean) {
    const struct {
        const char *rows;
        const char *error;
    } cases[] = {
        {"0.1,1\n", "2: not a row of the export: 2 fields, the header has 3"},
        {"0.1,1,1,0\n", "2: not a row of the export: 4 fields, the header has 3"},
        {"0.1,1,2\n", "2: '2' in channel 1 is not 0 or 1: not a digital export"},
        {"0.1,1,0.512\n", "2: '0.512' in channel 1 is not 0 or 1: not a digital export"},
        {"1e-6,1,1\n", "2: time '1e-6' is not seconds in decimals"},
        {"x,1,1\n", "2: time 'x' is not seconds in decimals"},
        {"-,1,1\n", "2: time '-' is not seconds in decimals"},
        {"10000000,1,1\n", "2: time '10000000' is not seconds in decimals"},
        {"0.2,1,1\n0.1,1,0\n",
         "3: time 0.1 s is not after the row before's, 0.2 s: the rows must go forward in time"},
        {"0.2,1,1\n\n0.2,0,1\n",
         "4: time 0.2 s is not after the row before's, 0.2 s: the rows must go forward in time"},
        {"-0.1,1,1\n-0.2,1,0\n",
         "3: time -0.2 s is not after the row before's, -0.1 s: the rows must go forward in time"},
        {"", "1: no row after the header"},
    };
    for (const auto &c : cases) {
        const Converted converted = Convert(std::string("Time [s],SCL,SDA\n") + c.rows);
        EXPECT_FALSE(converted.good) << c.rows;
        EXPECT_EQ(converted.error, c.error);
    }
}

}  // namespace
}  // namespace ar0330::simcli

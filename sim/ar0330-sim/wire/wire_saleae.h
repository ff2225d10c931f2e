// SPDX-License-Identifier: MIT
// A Saleae logic analyser's export of its digital channels (CSV): a header
// row "Time [s]" (or "Time[s]") and the name of each channel, then a row at
// the start and at every change of any channel, with the time in seconds
// (negative before a trigger) and 0 or 1 for each channel, with or without
// a space after each comma. Its SCL and SDA are written out as a Value
// Change Dump for sigrok's VCD input, change-based like the export itself:
// sigrok's CSV input would take each row for one sample.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wire_sigrok.h"

namespace ar0330::simcli {

// Whether a file's first bytes begin an export's header.
bool IsSaleaeHeader(const char *head, std::size_t length);

// The channels' names, in their columns' order after the time; `in` then
// stands at the first row. False with the reason for another first line.
bool ReadSaleaeHeader(std::FILE *in, std::vector<std::string> &channels, std::string &error);

// The channels that carry SCL and SDA: each named by its header or by its
// number among the channels from 0, else the defaults of the other captures.
struct SaleaeColumns {
    std::size_t count = 0;  // channels in a row
    std::size_t scl = 0;
    std::size_t sda = 1;
    std::string used;  // "SCL and SDA (the default)", ...
};
bool ChooseSaleaeColumns(const std::vector<std::string> &channels, const std::string &scl,
                         const std::string &sda, SaleaeColumns &columns, std::string &error);

// What the rows said of their times.
struct SaleaeTimes {
    double unitRate = 0.0;  // Hz: one over the dump's time unit
    // In dump units, the largest power of ten every row's time since the
    // first is a multiple of: the times' own resolution (1 at an asked rate).
    std::uint64_t resolution = 1;
    std::string first;  // the first row's time as the export writes it
    std::int64_t firstPicoseconds = 0;
};

// Reads the rows after the header and writes the dump of SCL and SDA to
// `vcd`: its time 0 the first row's, its unit a picosecond, or one sample at
// `askedRate` (0: none asked); `spacing` gets the levels in those units.
// False with the reason, after "LINE: ", for a row that does not read, a time
// that does not go forward, two changes that fall on one sample at the asked
// rate, or an export without a row.
bool ConvertSaleae(std::FILE *in, const SaleaeColumns &columns, double askedRate, std::FILE *vcd,
                   EdgeSpacing &spacing, SaleaeTimes &times, std::string &error);

}  // namespace ar0330::simcli

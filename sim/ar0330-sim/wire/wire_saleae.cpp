// SPDX-License-Identifier: MIT
#include "wire_saleae.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string_view>

#include "decimal.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

// Picoseconds in a second, which also makes it the dump's rate in Hz when its unit is a
// picosecond.
constexpr std::int64_t kPicoseconds = 1000000000000;
// Picoseconds in an int64_t reach 106 days; times beyond this are refused.
constexpr std::int64_t kMostSeconds = 9000000;
// The UTF-8 byte order mark. Left in place it would be part of the first header field, which would
// then match neither spelling.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kTimeHeaders[] = {"Time [s]", "Time[s]"};

std::string_view WithoutBom(std::string_view text) {
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

// One line at a time, of any length.
struct Lines {
    // Borrowed: the destructor frees the line buffer and leaves the stream open.
    std::FILE *in;
    char *line = nullptr;
    std::size_t capacity = 0;
    ~Lines() { std::free(line); }
    bool Next(std::string_view &text) {
        // getline reuses and grows one buffer, so a view from Next, and each field cut from it,
        // holds only until the next call. It returns -1 at the end and at a read error alike;
        // ConvertSaleae tells them apart with ferror.
        const ssize_t n = getline(&line, &capacity, in);
        text = n < 0 ? std::string_view() : std::string_view(line, static_cast<std::size_t>(n));
        return n >= 0;
    }
};

// A field without the blanks around it (a space after each comma, CR LF
// line ends) and the quotes a spreadsheet may put around it.
std::string_view Field(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    // For a text of blanks alone the search finds nothing, and the minimum removes all of it. The
    // npos + 1 in the next step then wraps to 0, which leaves it empty.
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
    // The length test keeps a lone quote from counting as both ends of a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

void Split(std::string_view line, std::vector<std::string_view> &fields) {
    fields.clear();
    // The `<=` gives a field after a last comma, so \"0.5,1,\" makes three, and an empty line
    // makes one empty field. Callers may therefore read fields[0] without a test.
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t comma = std::min(line.find(',', from), line.size());
        fields.push_back(Field(line.substr(from, comma - from)));
        from = comma + 1;
    }
}

bool Digits(std::string_view text) {
    // True for an empty text too, so callers test for that themselves.
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Seconds in decimals ("-0.000123456", "12", "0.5") as picoseconds, a 13th
// decimal and beyond rounded.
bool ReadPicoseconds(std::string_view text, std::int64_t &ps) {
    const bool negative = !text.empty() && text[0] == '-';
    text.remove_prefix(!text.empty() && (negative || text[0] == '+') ? 1 : 0);
    // Without a point the whole text is the whole part and the fraction is empty. \"5.\" and
    // \".5\" both read; a point alone does not.
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(std::min(point + 1, text.size()));
    std::int64_t value = 0;
    if ((whole.empty() && fraction.empty()) || !Digits(whole) || !Digits(fraction) ||
        (!whole.empty() && !sim::ReadWhole<std::int64_t>(whole, 0, kMostSeconds, value))) {
        return false;
    }
    // Cannot overflow: 9000000 s make 9.0e18 ps, and the fraction adds at most one second to that,
    // below the 9.22e18 an int64_t holds.
    value *= kPicoseconds;
    std::int64_t scale = kPicoseconds;
    // Whole numbers throughout, so no decimal is lost to floating point: \"0.000123456\" adds 1 *
    // 10^8, 2 * 10^7 and so on to 123456000 ps.
    for (const char c : fraction.substr(0, 12)) {
        scale /= 10;
        value += (c - '0') * scale;
    }
    // The 13th decimal alone decides: \"0.0000000000015\" gives 2 ps. The sign is applied
    // afterwards, so halves round away from zero.
    value += fraction.size() > 12 && fraction[12] >= '5' ? 1 : 0;
    ps = negative ? -value : value;
    return true;
}

}  // namespace

bool IsSaleaeHeader(const char *head, std::size_t length) {
    const std::string_view text = WithoutBom({head, length});
    // Compares the beginning only, as the bytes may stop anywhere after it. ReadSaleaeHeader is
    // stricter and wants the whole first field to match.
    return std::any_of(
        std::begin(kTimeHeaders), std::end(kTimeHeaders),
        [text](std::string_view time) { return text.substr(0, time.size()) == time; });
}

bool ReadSaleaeHeader(std::FILE *in, std::vector<std::string> &channels, std::string &error) {
    Lines lines{in};
    std::string_view line;
    // An empty file leaves the line empty, which Split turns into one empty field, so it is
    // refused below as a wrong header.
    lines.Next(line);
    std::vector<std::string_view> fields;
    Split(WithoutBom(line), fields);
    if (std::find(std::begin(kTimeHeaders), std::end(kTimeHeaders), fields[0]) ==
        std::end(kTimeHeaders)) {
        error = "1: not the header of a Saleae export ('Time [s],' and the channels' names)";
        return false;
    }
    if (fields.size() < 2) {
        error = "1: the export's header names no channel";
        return false;
    }
    // Copied into strings, since the fields point into the buffer that goes away with `lines`.
    channels.assign(fields.begin() + 1, fields.end());
    return true;
}

bool ChooseSaleaeColumns(const std::vector<std::string> &channels, const std::string &scl,
                         const std::string &sda, SaleaeColumns &columns, std::string &error) {
    // Copies, because the numbers are replaced by names here while the error below still asks what
    // the caller gave.
    std::string names[2] = {scl, sda};
    for (std::string &name : names) {
        // Nine digits at most keep std::stoul in range; anything longer is taken as a name.
        const bool number = !name.empty() && name.size() <= 9 && Digits(name);
        // A header that matches wins over a number: with channels headed \"1\" and \"0\", asking
        // for \"1\" gives the first of them.
        if (!number || std::find(channels.begin(), channels.end(), name) != channels.end()) {
            continue;
        }
        const std::size_t n = std::stoul(name);
        if (n >= channels.size()) {
            std::string list;
            for (std::size_t k = 0; k < channels.size(); ++k) {
                list += (k == 0 ? "" : ", ") + std::to_string(k) + " " + channels[k];
            }
            error = "no channel " + name + " in the export (its channels from 0: " + list + ")";
            return false;
        }
        name = channels[n];
    }
    CaptureInfo info;
    info.channels = channels;
    ChannelChoice choice;
    if (!ChooseChannels(info, names[0], names[1], choice, error, false)) {
        if (scl.empty() && sda.empty()) {
            error += " (by header, or by number from 0)";
        }
        return false;
    }
    // Counts from the first channel, without the time column, and gives the first of several
    // channels that share a name.
    const auto column = [&channels](const std::string &name) {
        return static_cast<std::size_t>(std::find(channels.begin(), channels.end(), name) -
                                        channels.begin());
    };
    // Filled in the order of the struct's fields, so these must move together with them.
    columns = {channels.size(), column(choice.scl), column(choice.sda), choice.used};
    return true;
}

bool ConvertSaleae(std::FILE *in, const SaleaeColumns &columns, double askedRate, std::FILE *vcd,
                   EdgeSpacing &spacing, SaleaeTimes &times, std::string &error) {
    times = SaleaeTimes{};
    times.unitRate = askedRate > 0 ? askedRate : static_cast<double>(kPicoseconds);
    // The dump's time unit: a picosecond, or a sample at the asked rate.
    char unit[48];
    // In femtoseconds, so that the unit is a whole number for common rates: 24 MHz gives 41666667
    // fs.
    std::snprintf(unit, sizeof unit, "%.0f fs", std::round(1e15 / times.unitRate));
    std::fprintf(vcd,
                 "$timescale %s $end\n$scope module saleae $end\n$var wire 1 ! SCL $end\n"
                 "$var wire 1 \" SDA $end\n$upscope $end\n$enddefinitions $end\n",
                 times.unitRate == static_cast<double>(kPicoseconds) ? "1 ps" : unit);
    spacing = EdgeSpacing{};
    spacing.Mark(0);  // the first row's time
    Lines lines{in};
    std::string_view line;
    std::vector<std::string_view> fields;
    std::size_t number = 1;  // the header's
    std::int64_t previous = 0;
    std::string previousText;
    std::uint64_t grid = 0;   // of the times since the first, in picoseconds
    std::uint64_t last = 0;   // the last change's time in dump units
    char levels[2] = {0, 0};  // SCL, SDA: none before the first row
    const auto fail = [&](const std::string &why) {
        error = std::to_string(number) + ": " + why;
        return false;
    };
    while (lines.Next(line)) {
        ++number;
        // Blank lines are skipped but counted, so the numbers in errors match the file.
        if (Field(line).empty()) {
            continue;
        }
        Split(line, fields);
        if (fields.size() != columns.count + 1) {
            return fail("not a row of the export: " + std::to_string(fields.size()) +
                        " fields, the header has " + std::to_string(columns.count + 1));
        }
        std::int64_t ps = 0;
        if (!ReadPicoseconds(fields[0], ps)) {
            return fail("time '" + std::string(fields[0]) + "' is not seconds in decimals");
        }
        // Every channel is tested, not just SCL and SDA. Each field is then exactly one character,
        // which the levels below rely on.
        for (std::size_t k = 1; k < fields.size(); ++k) {
            if (fields[k] != "0" && fields[k] != "1") {
                return fail("'" + std::string(fields[k]) + "' in channel " + std::to_string(k - 1) +
                            " is not 0 or 1: not a digital export");
            }
        }
        const bool firstRow = times.first.empty();
        if (firstRow) {
            // Copied, as the field's buffer is overwritten by the next line. It is never empty
            // once a time has been read, which is what marks the first row as done.
            times.first = fields[0];
            times.firstPicoseconds = ps;
        } else if (ps <= previous) {
            return fail("time " + std::string(fields[0]) + " s is not after the row before's, " +
                        previousText + " s: the rows must go forward in time");
        }
        previous = ps;
        previousText = fields[0];
        // Subtracted unsigned, because from -9.0e18 to 9.0e18 ps is more than an int64_t holds.
        // With a first time of -2 and a row at 3 the wrap still gives 5.
        const auto since =
            static_cast<std::uint64_t>(ps) - static_cast<std::uint64_t>(times.firstPicoseconds);
        // The first row's 0 leaves the divisor at 0, and the next row sets it. This stays ahead of
        // the `continue` below so that rows of other channels count as well.
        grid = std::gcd(grid, since);
        const char now[2] = {fields[1 + columns.scl][0], fields[1 + columns.sda][0]};
        if (now[0] == levels[0] && now[1] == levels[1]) {
            continue;  // another channel changed
        }
        std::uint64_t t = since;
        if (askedRate > 0) {
            // Multiplied before dividing: 1000000 ps at 24 MHz is sample 24.
            t = static_cast<std::uint64_t>(
                std::llround(static_cast<long double>(since) * askedRate / kPicoseconds));
            // At 1 MHz, changes at 1.0 and 1.2 us both round to sample 1, and one of them would be
            // lost. In picoseconds this cannot happen, as the rows go strictly forward.
            if (!firstRow && t <= last) {
                char rate[32];
                std::snprintf(rate, sizeof rate, "%.9g", askedRate);
                return fail("this change and the one before fall on one sample at " +
                            std::string(rate) + " Hz: the export is finer than --samplerate");
            }
        }
        std::fprintf(vcd, "#%llu\n", static_cast<unsigned long long>(t));
        // Levels that change in one row share one time line. The first row writes both, as no
        // level matches the initial 0 bytes.
        for (int k = 0; k < 2; ++k) {
            if (now[k] != levels[k]) {
                std::fprintf(vcd, "%c%c\n", now[k], k == 0 ? '!' : '"');
                spacing.Level(t, k, now[k]);
                levels[k] = now[k];
            }
        }
        last = t;
    }
    // Asked before the test for an empty export, so a failed read is reported as such.
    if (std::ferror(in) != 0) {
        return fail(std::strerror(errno));
    }
    if (times.first.empty()) {
        return fail("no row after the header");
    }
    // sigrok ends the decode at the dump's last time: the last change gets
    // a sample after it, as far off as the closest changes are.
    const std::uint64_t closest = spacing.Closest();
    // With the last change at 500 and the closest changes 40 apart, the dump ends at 540; with no
    // spacing known, one unit after the last change.
    const std::uint64_t end = last + (closest == EdgeSpacing::kNone ? 1 : closest);
    spacing.Mark(end);
    std::fprintf(vcd, "#%llu\n", static_cast<unsigned long long>(end));
    // Times 0, 40000 and 100000 ps have the divisor 20000, which gives a resolution of 10000. A
    // single row leaves the divisor at 0, which every power of ten divides, so it is left out and
    // the resolution stays 1.
    while (askedRate <= 0 && grid != 0 &&
           times.resolution < static_cast<std::uint64_t>(kPicoseconds) &&
           grid % (times.resolution * 10) == 0) {
        times.resolution *= 10;
    }
    return true;
}

}  // namespace ar0330::simcli

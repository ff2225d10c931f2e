// SPDX-License-Identifier: MIT
#include "wire_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>

#include "decimal.h"
#include "hex_word.h"

namespace ar0330::simcli {
namespace {

// A sample number, whole and from 0, read as every number is.
bool ParseSample(std::string_view text, std::uint64_t &value) {
    return sim::ReadWhole(text, std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max(), value);
}

// The address/data rows of the decoder: the text, or the text before ": HH".
struct RowText {
    const char *text;
    bool withByte;
    bool read;
    int row;  // WireReader's Row
};

}  // namespace

std::string RateText(double hz, int digits) {
    char text[32];
    const bool mega = hz >= 1e6;
    const bool kilo = hz >= 1e3;
    std::snprintf(text, sizeof text, "%.*g %s", digits,
                  hz / (mega   ? 1e6
                        : kilo ? 1e3
                               : 1.0),
                  mega   ? "MHz"
                  : kilo ? "kHz"
                         : "Hz");
    return text;
}

std::string WireResolution::Refusal(double rate) const {
    const double clock = rate / Period();
    char text[256];
    std::snprintf(text, sizeof text,
                  "too coarse to read the bus safely: %.1f samples a period of SCL's clock "
                  "(%s, on a grid of %s), where it takes %g: sample at %s or faster",
                  StepsPerPeriod(), RateText(clock, 3).c_str(),
                  RateText(rate / static_cast<double>(grid), 3).c_str(), kMinStepsPerPeriod,
                  RateText(kMinStepsPerPeriod * clock, 3).c_str());
    return text;
}

std::string CutAtEndNote(const WireTransfer &cut, double rate) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "the capture ends inside a transfer at %.6f s; it is not judged\n",
                  static_cast<double>(cut.startSample) / rate);
    return text;
}

std::string CutAtStartNote(double seconds) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "the capture begins inside a transfer, until %.6f s; it is not judged\n",
                  seconds);
    return text;
}

std::string WireTransfer::Shape() const {
    return std::to_string(byteCount - readCount) + " bytes written, " + std::to_string(readCount) +
           " read, in " + std::to_string(messages) + (messages == 1 ? " message" : " messages");
}

bool WireReader::Fail(const std::string &what) {
    error_ = name_ + ":" + std::to_string(line_) + ": " + what;
    return false;
}

bool WireReader::Line(std::string_view text) {
    ++line_;
    if (text.size() > kMaxLine) {
        return Fail(sim::TooLongText());
    }
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    // "START-END DECODER: TEXT": the samples up to the first '-' and the
    // first space, the decoder's name up to the first ": ".
    const std::size_t dash = text.find('-');
    const std::size_t space = text.find(' ');
    const std::size_t colon = text.find(": ");
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (dash == std::string_view::npos || space == std::string_view::npos || space < dash ||
        !ParseSample(text.substr(0, dash), start) ||
        !ParseSample(text.substr(dash + 1, space - dash - 1), end) ||
        colon == std::string_view::npos || colon <= space || text.find(' ', space + 1) < colon) {
        // "i2c-1: Start": sigrok-cli prints the samples only when asked.
        if (colon != std::string_view::npos && colon > 0 && text.find(' ') > colon) {
            return Fail(
                "a decoder line without its sample numbers: ask sigrok-cli for them with "
                "--protocol-decoder-samplenum");
        }
        return Fail(
            "unreadable line (expected \"START-END DECODER: TEXT\" of sigrok's I2C decoder)");
    }
    const std::string_view row = text.substr(colon + 2);

    enum : int { kStart, kRepeatStart, kStop, kAck, kNack, kAddress, kData };
    static constexpr RowText kRows[] = {
        {"Start repeat", false, false, kRepeatStart},
        {"Start", false, false, kStart},
        {"Stop", false, false, kStop},
        {"ACK", false, false, kAck},
        {"NACK", false, false, kNack},
        {"Address write", true, false, kAddress},
        {"Address read", true, true, kAddress},
        {"Data write", true, false, kData},
        {"Data read", true, true, kData},
    };
    for (const RowText &known : kRows) {
        const std::size_t length = std::strlen(known.text);
        if (row.compare(0, length, known.text) != 0) {
            continue;
        }
        std::uint8_t value = 0;
        if (known.withByte) {
            const std::string_view rest = row.substr(length);
            if (rest.compare(0, 2, ": ") != 0 || !sim::ReadHexWord(rest.substr(2), value)) {
                return Fail("unreadable " + std::string(known.text) + " row '" + std::string(row) +
                            "'");
            }
        } else if (row.size() != length) {
            continue;  // another row that begins alike
        }
        return Take(static_cast<Row>(known.row), known.read, value, start, end);
    }
    return true;  // bits, the read/write bit, warnings
}

bool WireReader::Take(Row row, bool read, std::uint8_t value, std::uint64_t start,
                      std::uint64_t end) {
    if (end < start) {
        return Fail("sample range " + std::to_string(start) + "-" + std::to_string(end) +
                    " runs backwards");
    }
    // The decoder places start, repeated start and stop on exact samples, the
    // first of each row's range; it estimates where a byte ends, so the rows
    // of a transfer may overlap.
    const bool timing = row == Row::kStart || row == Row::kRepeatStart || row == Row::kStop;
    if (timing && anyTiming_ && start < lastTiming_) {
        return Fail(
            "sample " + std::to_string(start) + " goes back before sample " +
            std::to_string(lastTiming_) + ", " +
            (open_ ? "the last start of this transfer" : "the stop of the transfer before"));
    }
    if (timing) {
        anyTiming_ = true;
        lastTiming_ = start;
    }
    // Each of these rows begins on an edge as sampled: a start or stop of
    // SDA, or the first or the ninth rising edge of SCL of a byte.
    if (timing || row == Row::kAddress || row == Row::kData || row == Row::kAck ||
        row == Row::kNack) {
        Edge(start);
    }

    const bool wantsAck = row == Row::kAck || row == Row::kNack;
    if (awaitingAck_ != wantsAck && open_) {
        return Fail(awaitingAck_ ? "a byte without its ACK or NACK"
                                 : "an ACK or NACK without a byte");
    }
    switch (row) {
        case Row::kStart:
            if (open_) {
                return Fail("a start inside the transfer begun on line " +
                            std::to_string(current_.line));
            }
            ++starts_;
            current_ = WireTransfer{};
            current_.index = transfers_;
            current_.line = line_;
            current_.startSample = start;
            open_ = true;
            awaitingAddress_ = true;
            return true;
        case Row::kRepeatStart:
            if (!open_) {
                return Fail("a repeated start outside a transfer");
            }
            awaitingAddress_ = true;
            return true;
        case Row::kAddress:
            if (!open_ || !awaitingAddress_) {
                return Fail("an address outside the address phase of a transfer");
            }
            if (value > 0x7F) {
                char text[24];
                std::snprintf(text, sizeof text, "0x%02X", value);
                return Fail(std::string("address ") + text +
                            " above 0x7F: the decoder shows 7-bit addresses (leave its "
                            "address_format at shifted)");
            }
            if (current_.messages == 0) {
                current_.address = value;
                current_.read = read;
            }
            ++current_.messages;
            messageRead_ = read;
            awaitingAddress_ = false;
            awaitingAck_ = true;
            byteOfAck_ = 0;
            byteStart_ = start;
            return true;
        case Row::kData:
            if (!open_ || awaitingAddress_ || read != messageRead_) {
                return Fail("a data byte outside a message of its direction");
            }
            if (current_.byteCount < WireTransfer::kKeptBytes) {
                current_.bytes[current_.byteCount] = value;
            }
            ++current_.byteCount;
            current_.readCount += read ? 1 : 0;
            awaitingAck_ = true;
            byteOfAck_ = static_cast<long>(current_.byteCount);
            byteStart_ = start;
            return true;
        case Row::kAck:
        case Row::kNack:
            if (!open_) {
                return Fail("an ACK or NACK outside a transfer");
            }
            awaitingAck_ = false;
            // Eight periods of SCL from the byte's first rising edge to its ACK's.
            if (const std::uint64_t span = start - byteStart_; start > byteStart_) {
                WireResolution &r = resolution_;
                r.shortestByte = r.shortestByte == 0 ? span : std::min(r.shortestByte, span);
                r.longestByte = std::max(r.longestByte, span);
            }
            // The master ends a read by not acknowledging its last byte.
            if (row == Row::kNack && current_.firstNack < 0 && !(messageRead_ && byteOfAck_ > 0)) {
                current_.firstNack = byteOfAck_;
                current_.nackMessage = current_.messages;
            }
            return true;
        case Row::kStop:
            if (!open_) {
                return Fail("a stop outside a transfer");
            }
            open_ = false;
            awaitingAddress_ = false;
            // A start and a stop with no address between them is a glitch on
            // the bus, not a transfer: counted, and otherwise left alone.
            if (current_.messages == 0) {
                ++emptyStarts_;
                return true;
            }
            current_.stopSample = end;
            ++transfers_;
            carrying_ += current_.byteCount > 0 ? 1 : 0;
            sink_(current_);
            return true;
    }
    return true;
}

void WireReader::Edge(std::uint64_t sample) {
    if (!anyEdge_) {
        anyEdge_ = true;
        firstEdge_ = sample;
        return;
    }
    const std::uint64_t distance = sample > firstEdge_ ? sample - firstEdge_ : firstEdge_ - sample;
    resolution_.grid = std::gcd(resolution_.grid, distance);
}

bool WireReader::Finish() {
    // An analyser stops where its buffer is full: inside a transfer, often.
    cut_ = open_;
    if (carrying_ > 0) {
        return true;
    }
    line_ = line_ > 0 ? line_ : 1;
    // Swapped, SDA's edges clock the decoder: it finds starts, and each
    // "transfer" stops right after its address.
    if (starts_ > 0) {
        return Fail("no I2C transfer with a data byte to its stop, though the decoder found " +
                    std::to_string(starts_) + (starts_ == 1 ? " start" : " starts") +
                    ": SCL and SDA may be swapped (" + channelHint_ + ")");
    }
    return Fail("no I2C transfer in the decoder's output (" + channelHint_ + ")");
}

bool WireReader::ReadAll(std::FILE *in) {
    // A fixed buffer: a stream of any length, or one that never ends, is read
    // in the same memory.
    char buffer[kMaxLine + 2];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        // A longer line comes without its line end, and Line refuses it.
        std::string_view text(buffer);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (!Line(text)) {
            return false;
        }
    }
    if (std::ferror(in) != 0) {
        error_ = "cannot read '" + name_ + "': " + std::strerror(errno);
        return false;
    }
    return Finish();
}

bool ReadWireText(std::FILE *in, const std::string &name, const WireReader::Sink &sink,
                  std::string &error) {
    WireReader reader(name, sink);
    if (!reader.ReadAll(in)) {
        error = reader.Error();
        return false;
    }
    return true;
}

}  // namespace ar0330::simcli

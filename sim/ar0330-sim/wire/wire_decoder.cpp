// SPDX-License-Identifier: MIT
#include "wire_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "decimal.h"
#include "hex_word.h"

namespace ar0330::simcli {
namespace {

// One of the lines on a transfer the capture cuts: "the capture WHERE S s; ...".
std::string CutNote(const char *where, double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "the capture %s %.6f s; it is not judged\n", where, seconds);
    return text;
}

}  // namespace

std::string RateText(double hz, int digits) {
    const double scale = hz >= 1e6 ? 1e6 : hz >= 1e3 ? 1e3 : 1.0;
    const char *unit = scale == 1e6 ? "MHz" : scale == 1e3 ? "kHz" : "Hz";
    char text[32];
    std::snprintf(text, sizeof text, "%.*g %s", digits, hz / scale, unit);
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
    return CutNote("ends inside a transfer at", static_cast<double>(cut.startSample) / rate);
}

std::string CutAtStartNote(double seconds) {
    return CutNote("begins inside a transfer, until", seconds);
}

std::string WireTransfer::Shape() const {
    // A register read that writes 2 address bytes and reads 2 back gives "2 bytes written, 2 read,
    // in 2 messages".
    return std::to_string(byteCount - readCount) + " bytes written, " + std::to_string(readCount) +
           " read, in " + std::to_string(messages) + (messages == 1 ? " message" : " messages");
}

bool WireReader::Fail(const std::string &what) {
    // The result is false so that callers can return the failure in one statement.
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
    const auto sample = [](std::string_view digits, std::uint64_t &value) {
        return sim::ReadWhole<std::uint64_t>(digits, 0, UINT64_MAX, value);
    };
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (space == std::string_view::npos || space < dash || !sample(text.substr(0, dash), start) ||
        !sample(text.substr(dash + 1, space - dash - 1), end) || colon == std::string_view::npos ||
        colon <= space || text.find(' ', space + 1) < colon) {
        // "i2c-1: Start": sigrok-cli prints the samples only when asked.
        if (colon > 0 && colon < space) {
            return Fail(
                "a decoder line without its sample numbers: ask sigrok-cli for them with "
                "--protocol-decoder-samplenum");
        }
        return Fail(
            "unreadable line (expected \"START-END DECODER: TEXT\" of sigrok's I2C decoder)");
    }
    // The address and data rows are the text, then ": HH".
    static constexpr struct {
        std::string_view text;
        Row row;
        bool read;
    } kRows[] = {
        {"Start repeat", Row::kRepeatStart, false},
        {"Start", Row::kStart, false},
        {"Stop", Row::kStop, false},
        {"ACK", Row::kAck, false},
        {"NACK", Row::kNack, false},
        {"Address write", Row::kAddress, false},
        {"Address read", Row::kAddress, true},
        {"Data write", Row::kData, false},
        {"Data read", Row::kData, true},
    };
    const std::string_view row = text.substr(colon + 2);
    for (const auto &known : kRows) {
        const bool withByte = known.row == Row::kAddress || known.row == Row::kData;
        if (row.substr(0, known.text.size()) != known.text ||
            (!withByte && row.size() != known.text.size())) {
            continue;  // another row, or one that begins alike
        }
        const std::string_view rest = row.substr(known.text.size());
        std::uint8_t value = 0;
        if (withByte && (rest.substr(0, 2) != ": " || !sim::ReadHexWord(rest.substr(2), value))) {
            return Fail("unreadable " + std::string(known.text) + " row '" + std::string(row) +
                        "'");
        }
        return Take(known.row, known.read, value, start, end);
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
    if (timing && lastTiming_ && start < *lastTiming_) {
        return Fail("sample " + std::to_string(start) + " goes back before sample " +
                    std::to_string(*lastTiming_) + ", " +
                    (phase_ != Phase::kIdle ? "the last start of this transfer"
                                            : "the stop of the transfer before"));
    }
    if (timing) {
        lastTiming_ = start;
    }
    // Each row begins on an edge as sampled: a start or stop of SDA, or the
    // first or the ninth rising edge of SCL of a byte.
    const std::uint64_t first = firstEdge_.value_or(start);
    firstEdge_ = first;
    resolution_.grid = std::gcd(resolution_.grid, start > first ? start - first : first - start);

    const bool wantsAck = row == Row::kAck || row == Row::kNack;
    if (phase_ != Phase::kIdle && (phase_ == Phase::kAck) != wantsAck) {
        return Fail(phase_ == Phase::kAck ? "a byte without its ACK or NACK"
                                          : "an ACK or NACK without a byte");
    }
    switch (row) {
        case Row::kStart:
            if (phase_ != Phase::kIdle) {
                return Fail("a start inside the transfer begun on line " +
                            std::to_string(current_.line));
            }
            current_ = WireTransfer{transfers_, line_, start};  // its index, line and sample
            phase_ = Phase::kAddress;
            return true;
        case Row::kRepeatStart:
            if (phase_ == Phase::kIdle) {
                return Fail("a repeated start outside a transfer");
            }
            phase_ = Phase::kAddress;
            return true;
        case Row::kAddress:
            if (phase_ != Phase::kAddress) {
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
            phase_ = Phase::kAck;
            byteOfAck_ = 0;
            byteStart_ = start;
            return true;
        case Row::kData:
            if (phase_ != Phase::kMessage || read != messageRead_) {
                return Fail("a data byte outside a message of its direction");
            }
            if (current_.byteCount < WireTransfer::kKeptBytes) {
                current_.bytes[current_.byteCount] = value;
            }
            ++current_.byteCount;
            current_.readCount += read ? 1 : 0;
            phase_ = Phase::kAck;
            byteOfAck_ = static_cast<long>(current_.byteCount);
            byteStart_ = start;
            return true;
        case Row::kAck:
        case Row::kNack:
            if (phase_ == Phase::kIdle) {
                return Fail("an ACK or NACK outside a transfer");
            }
            phase_ = Phase::kMessage;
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
            if (phase_ == Phase::kIdle) {
                return Fail("a stop outside a transfer");
            }
            phase_ = Phase::kIdle;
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

bool WireReader::Finish() {
    // An analyser stops where its buffer is full: inside a transfer, often.
    cut_ = phase_ != Phase::kIdle;
    if (carrying_ > 0) {
        return true;
    }
    line_ = std::max<std::size_t>(line_, 1);
    // Each start ends in a stop, as a transfer or a glitch, or is cut off.
    const std::size_t starts = transfers_ + emptyStarts_ + (cut_ ? 1 : 0);
    // Swapped, SDA's edges clock the decoder: it finds starts, and each
    // "transfer" stops right after its address.
    if (starts > 0) {
        return Fail("no I2C transfer with a data byte to its stop, though the decoder found " +
                    std::to_string(starts) + (starts == 1 ? " start" : " starts") +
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
        const std::string_view text(buffer);
        if (!Line(text.substr(0, text.find('\n')))) {
            return false;
        }
    }
    if (std::ferror(in) != 0) {
        error_ = "cannot read '" + name_ + "': " + std::strerror(errno);
        return false;
    }
    return Finish();
}

}  // namespace ar0330::simcli

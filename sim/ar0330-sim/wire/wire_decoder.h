// SPDX-License-Identifier: MIT
// Bus transfers rebuilt from what sigrok's I2C decoder prints with
// "-A i2c --protocol-decoder-samplenum": one annotation a line,
// "START-END DECODER: TEXT". The address/data rows make the transfers
// ("Start", "Start repeat", "Stop", "ACK", "NACK", "Address write: HH",
// "Address read: HH", "Data write: HH", "Data read: HH", addresses as the
// decoder shows them by default, 7-bit); every other row (bits, the read/write
// bit, warnings) is passed over. The decoder places start, repeated start and
// stop on exact samples but estimates where a byte ends, so the rows inside a
// transfer may touch or overlap: bytes and their ACK/NACK are paired by order,
// and only the start, repeated-start and stop samples must not go backwards.
// The reader keeps one transfer at a time, so a capture of any length is read
// in constant memory. A file without one transfer with a data byte is
// refused: the decoder was most likely given the wrong channels, or SCL and
// SDA swapped. A start stopped before any address is
// a glitch on the bus and is counted apart; an address above 0x7F is not what
// the decoder prints by default and is refused. A transfer the end of the
// capture cuts off is kept apart, not judged. The reader also measures how
// finely the capture resolves the bus (WireResolution).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text_limits.h"

namespace ar0330::simcli {

// One transfer from a start to its stop. Of a longer transfer the first
// kKeptBytes data bytes are kept; all are counted.
struct WireTransfer {
    static constexpr std::size_t kKeptBytes = 8;

    std::size_t index = 0;  // counts every transfer of the capture from 0
    std::size_t line = 0;   // the line of its start
    std::uint64_t startSample = 0;
    std::uint64_t stopSample = 0;
    std::uint8_t address = 0;  // 7-bit, of the first message
    bool read = false;         // the first message reads
    std::size_t messages = 0;  // address phases (repeated starts add one each)
    std::uint8_t bytes[kKeptBytes] = {};
    std::size_t byteCount = 0;  // data bytes of all messages
    std::size_t readCount = 0;  // of which read
    // The first byte not acknowledged: -1 none, 0 an address, k the data
    // byte k - 1; in message nackMessage (from 1). A read's last byte is not
    // acknowledged by the master and does not count.
    long firstNack = -1;
    std::size_t nackMessage = 0;

    // The device did not answer its address at all.
    bool Unanswered() const { return firstNack == 0 && nackMessage == 1; }

    // A register write as the sensor takes it: one write message of the
    // 16-bit address and value, most significant byte first.
    bool IsRegisterWrite() const { return messages == 1 && !read && byteCount == 4; }
    std::uint16_t Register() const { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }
    std::uint16_t Value() const { return static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]); }
    // What it is, when not a register write: "3 bytes written, 2 read, in 2 messages".
    std::string Shape() const;
};

// A rate in one form everywhere: "400 kHz", "1000 MHz", "250 Hz"; of a
// rate measured, fewer digits.
std::string RateText(double hz, int digits = 7);

// How finely a capture resolves the bus, from the decoder's rows alone (so
// alike in every form of capture): the grid its edges lie on, in samples
// (the greatest common divisor of their distances; for an analyser's dump
// often coarser than its time unit), against SCL's clock period in samples,
// from the rising edges of its fastest byte (the decoder shows no falling
// edge of SCL). Where the clock slides over the grid, a clock pulse shorter
// than a step may be missed whole, and I2C lets SCL's high time be as short
// as 24 % of a period (0.6 us at 400 kHz): below kMinStepsPerPeriod steps a
// period, the decode cannot be trusted. A clock that keeps step with the
// grid (every byte the same number of samples long, as in a generated dump)
// is seen alike at every pulse, and so is never too coarse.
struct WireResolution {
    // On the bus model at 100 kHz, 400 kHz and 1 MHz with SCL high as short
    // as I2C lets it, decoding failed at up to 4.5 steps a period and held
    // on every seed from 5: this leaves a fifth over the last failure.
    static constexpr double kMinStepsPerPeriod = 5.5;

    std::uint64_t grid = 0;  // samples; 0 until two edges
    // Samples from the first rising edge of SCL of a byte to its ACK's, of
    // the shortest and the longest byte; 0 until one byte.
    std::uint64_t shortestByte = 0;
    std::uint64_t longestByte = 0;
    double Period() const { return static_cast<double>(shortestByte) / 8.0; }
    double StepsPerPeriod() const { return grid > 0 ? Period() / static_cast<double>(grid) : 0.0; }
    // Measured (two edges, a byte) and sliding over the grid, below the least steps.
    bool TooCoarse() const {
        return grid > 0 && shortestByte != longestByte && StepsPerPeriod() < kMinStepsPerPeriod;
    }
    // What a capture too coarse to judge is, for its one line: the steps
    // found, the bus clock and the rate it takes, at `rate` samples a second.
    std::string Refusal(double rate) const;
};

// The report's lines on a transfer the capture cuts, which is not judged:
// "the capture ends inside a transfer at 1.234567 s; it is not judged", and
// for one the capture begins inside, up to its stop, `seconds` from the
// capture's start.
std::string CutAtEndNote(const WireTransfer &cut, double rate);
std::string CutAtStartNote(double seconds);

// The channel names to check where a decode holds no I2C transfer: those
// given to the decoder run by hand, and those wire gave it for a saved capture.
inline constexpr char kDecoderChannelHint[] =
    "check the channel names given to the decoder, -P i2c:scl=NAME:sda=NAME";
inline constexpr char kSavedCaptureChannelHint[] = "check the channels named by --scl and --sda";

class WireReader {
  public:
    using Sink = std::function<void(const WireTransfer &)>;

    // `name` is the file's name in error lines.
    WireReader(std::string name, Sink sink) : name_(std::move(name)), sink_(std::move(sink)) {}

    // Takes the next line (without its line end). False with the reason in
    // Error() for a bad line; nothing more is taken after that.
    bool Line(std::string_view text);
    // At the end of the file: false when no transfer with a data byte read
    // to its stop. A transfer still open is cut off by the end of the
    // capture (CutAtEnd).
    bool Finish();
    // Reads the whole stream line by line, in constant memory, and finishes.
    bool ReadAll(std::FILE *in);
    // The longest line taken, as of every text file the kit reads.
    static constexpr std::size_t kMaxLine = sim::kLongestLine;

    // What "no I2C transfer" suggests to check: the decoder's channel names
    // where the decoder was run by hand (the default).
    void SetChannelHint(std::string hint) { channelHint_ = std::move(hint); }

    const std::string &Error() const { return error_; }
    std::size_t Lines() const { return line_; }
    std::size_t Transfers() const { return transfers_; }
    // Starts stopped before any address: glitches, not transfers.
    std::size_t EmptyStarts() const { return emptyStarts_; }
    // After Finish: the transfer the end of the capture cut off, begun at
    // its start's sample; nullptr where none was.
    const WireTransfer *CutAtEnd() const { return cut_ ? &current_ : nullptr; }
    const WireResolution &Resolution() const { return resolution_; }

  private:
    enum class Row { kStart, kRepeatStart, kStop, kAck, kNack, kAddress, kData };
    bool Fail(const std::string &what);
    bool Take(Row row, bool read, std::uint8_t value, std::uint64_t start, std::uint64_t end);

    std::string name_;
    std::string channelHint_ = kDecoderChannelHint;
    Sink sink_;
    std::string error_;
    std::size_t line_ = 0;
    std::size_t transfers_ = 0;
    std::size_t emptyStarts_ = 0;
    std::size_t carrying_ = 0;  // transfers with a data byte
    bool cut_ = false;
    WireResolution resolution_;
    std::optional<std::uint64_t> firstEdge_;
    std::uint64_t byteStart_ = 0;              // the first rising edge of SCL of the byte read
    std::optional<std::uint64_t> lastTiming_;  // of the last start, repeated start or stop
    // Where the transfer stands: none open, an address awaited, a byte's ACK
    // or NACK awaited, or inside a message (a data byte, a repeated start or
    // a stop next).
    enum class Phase { kIdle, kAddress, kAck, kMessage } phase_ = Phase::kIdle;
    bool messageRead_ = false;  // direction of the current message
    long byteOfAck_ = 0;        // which byte the next ACK belongs to
    WireTransfer current_;
};

}  // namespace ar0330::simcli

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
// in constant memory. A file without one transfer is refused: the decoder was
// most likely given the wrong channels. A start stopped before any address is
// a glitch on the bus and is counted apart; an address above 0x7F is not what
// the decoder prints by default and is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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
    // At the end of the file: false when a transfer is cut off.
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
    bool anyTiming_ = false;
    std::uint64_t lastTiming_ = 0;  // of the last start, repeated start or stop
    bool open_ = false;             // a transfer has started and not stopped
    bool awaitingAck_ = false;      // a byte waits for its ACK or NACK
    bool awaitingAddress_ = false;
    bool messageRead_ = false;  // direction of the current message
    long byteOfAck_ = 0;        // which byte the next ACK belongs to
    WireTransfer current_;
};

// Reads decoder text from `in` to its end, each transfer handed to `sink`:
// false with the one-line reason in `error` for text that is not decoder
// output. `name` names the stream in that line.
bool ReadWireText(std::FILE *in, const std::string &name, const WireReader::Sink &sink,
                  std::string &error);

}  // namespace ar0330::simcli

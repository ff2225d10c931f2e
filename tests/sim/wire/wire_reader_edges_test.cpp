// SPDX-License-Identifier: MIT
// The wire library at its edges: the transfer the decoder's rows make (the
// address and direction of its first message, data rows of their own
// message's direction), the channels chosen where one is named alone, and the
// sample rate asked beside the capture's own, one step either side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wire_decoder.h"
#include "wire_sigrok.h"

namespace ar0330::simcli {
namespace {

// One transfer of messages, each an address row and its data rows, as the
// decoder prints them; repeated starts between the messages.
struct Message {
    bool read;
    std::uint8_t address;
    std::vector<std::uint8_t> data;
};

std::vector<std::string> DecoderRows(const std::vector<Message> &messages) {
    std::vector<std::string> lines;
    std::uint64_t at = 100;
    auto row = [&](std::uint64_t start, std::uint64_t end, const std::string &text) {
        lines.push_back(std::to_string(start) + "-" + std::to_string(end) + " i2c-1: " + text);
    };
    row(at, at, "Start");
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const Message &message = messages[m];
        if (m > 0) {
            row(at, at, "Start repeat");
            at += 10;
        }
        auto byte = [&](const char *what, std::uint8_t value, const char *ack) {
            char text[32];
            std::snprintf(text, sizeof text, "%s: %02X", what, value);
            row(at, at + 82, text);
            row(at + 79, at + 90, ack);
            at += 90;
        };
        byte(message.read ? "Address read" : "Address write", message.address, "ACK");
        for (std::size_t i = 0; i < message.data.size(); ++i) {
            const bool last = i + 1 == message.data.size();
            // The master ends a read by not acknowledging its last byte.
            byte(message.read ? "Data read" : "Data write", message.data[i],
                 message.read && last ? "NACK" : "ACK");
        }
    }
    row(at + 5, at + 5, "Stop");
    return lines;
}

TEST(WireReaderEdges, ATransferIsOfItsFirstMessagesAddressAndDirection) {
    struct Case {
        const char *name;
        std::vector<Message> messages;
        std::uint8_t address;
        bool read;
        std::size_t bytes, readBytes;
    };
    const Case cases[] = {
        {"a register read of the sensor",
         {{false, 0x10, {0x30, 0x00}}, {true, 0x10, {0x26, 0x04}}},
         0x10,
         false,
         4,
         2},
        {"a read, then a write",
         {{true, 0x10, {0x12}}, {false, 0x10, {0x30, 0x12}}},
         0x10,
         true,
         3,
         1},
        {"another device first, then the sensor",
         {{false, 0x50, {0x00}}, {false, 0x10, {0x30, 0x12, 0x01, 0x00}}},
         0x50,
         false,
         5,
         0},
        {"the sensor first, then another device",
         {{false, 0x10, {0x30}}, {true, 0x50, {0x12}}},
         0x10,
         false,
         2,
         1},
        {"three messages, the direction changing each time",
         {{true, 0x36, {0x01}}, {false, 0x10, {0x02}}, {true, 0x50, {0x03}}},
         0x36,
         true,
         3,
         2},
        {"one read", {{true, 0x10, {0x26, 0x04}}}, 0x10, true, 2, 2},
        {"one register write", {{false, 0x10, {0x30, 0x12, 0x01, 0x00}}}, 0x10, false, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WireTransfer> seen;
        WireReader reader("cap", [&seen](const WireTransfer &t) { seen.push_back(t); });
        for (const std::string &line : DecoderRows(c.messages)) {
            ASSERT_TRUE(reader.Line(line)) << reader.Error();
        }
        ASSERT_TRUE(reader.Finish()) << reader.Error();
        ASSERT_EQ(seen.size(), 1u);
        const WireTransfer &t = seen[0];
        EXPECT_EQ(t.address, c.address);
        EXPECT_EQ(t.read, c.read);
        EXPECT_EQ(t.messages, c.messages.size());
        EXPECT_EQ(t.byteCount, c.bytes);
        EXPECT_EQ(t.readCount, c.readBytes);
        EXPECT_EQ(t.firstNack, -1);  // a read's last byte is the master's to leave
        // Only a single write message of four bytes is a register write.
        EXPECT_EQ(t.IsRegisterWrite(), c.messages.size() == 1 && !c.read && c.bytes == 4);
    }
}

// A data row must have the direction of the message it is in, the message
// after the last repeated start: the row of the other direction is refused,
// on its own line, and nothing after it is taken.
TEST(WireReaderEdges, ADataRowOfTheOtherDirectionIsRefused) {
    struct Case {
        const char *name;
        std::vector<Message> messages;
        std::size_t flip;  // the message whose first data row is given the other direction
    };
    const Case cases[] = {
        {"a read row in a write", {{false, 0x10, {0x30, 0x12}}}, 0},
        {"a write row in a read", {{true, 0x10, {0x26}}}, 0},
        {"a write row in the read after a write", {{false, 0x10, {0x30}}, {true, 0x10, {0x26}}}, 1},
        {"a read row in the write after a read", {{true, 0x10, {0x26}}, {false, 0x10, {0x30}}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = DecoderRows(c.messages);
        // The flipped message's first data row: after its address row and ACK.
        std::size_t row = 1;
        for (std::size_t m = 0; m < c.flip; ++m) {
            row += 2 + 2 * c.messages[m].data.size() + 1;
        }
        row += 2;
        std::string &text = lines[row];
        const bool read = text.find("Data read") != std::string::npos;
        ASSERT_NE(text.find(read ? "Data read" : "Data write"), std::string::npos) << text;
        text.replace(text.find(read ? "Data read" : "Data write"), read ? 9 : 10,
                     read ? "Data write" : "Data read");
        std::size_t taken = 0;
        WireReader reader("cap", [&taken](const WireTransfer &) { ++taken; });
        std::size_t failedAt = 0;
        for (std::size_t i = 0; i < lines.size() && failedAt == 0; ++i) {
            if (!reader.Line(lines[i])) {
                failedAt = i + 1;
            }
        }
        EXPECT_EQ(failedAt, row + 1) << reader.Error();
        EXPECT_EQ(reader.Error().rfind("cap:" + std::to_string(row + 1) + ": ", 0), 0u)
            << reader.Error();
        EXPECT_EQ(taken, 0u);
    }
}

// Named alone, a channel is taken as named and the other is its own default,
// SCL or SDA, which the capture must have.
TEST(WireReaderEdges, AChannelNamedAloneLeavesTheOtherAtItsDefault) {
    struct Case {
        std::vector<std::string> channels;
        const char *scl, *sda;
        const char *chosenScl, *chosenSda;  // nullptr: refused, naming `missing`
        const char *missing;
    };
    const std::vector<std::string> both = {"SCL", "SDA", "CLK", "DATA", "D0", "D1"};
    const Case cases[] = {
        {both, "CLK", "", "CLK", "SDA", nullptr},
        {both, "", "DATA", "SCL", "DATA", nullptr},
        {both, "D1", "", "D1", "SDA", nullptr},
        {{"CLK", "SDA"}, "CLK", "", "CLK", "SDA", nullptr},
        {{"SCL", "DATA"}, "", "DATA", "SCL", "DATA", nullptr},
        {{"CLK", "DATA"}, "CLK", "", nullptr, nullptr, "'SDA'"},
        {{"CLK", "DATA"}, "", "DATA", nullptr, nullptr, "'SCL'"},
        {{"SCL", "SDA"}, "CLK", "", nullptr, nullptr, "'CLK'"},
        {{"SCL", "SDA"}, "", "DATA", nullptr, nullptr, "'DATA'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("--scl '") + c.scl + "' --sda '" + c.sda + "'");
        CaptureInfo info;
        info.channels = c.channels;
        ChannelChoice choice;
        std::string error;
        const bool chosen = ChooseChannels(info, c.scl, c.sda, choice, error);
        ASSERT_EQ(chosen, c.chosenScl != nullptr) << error;
        if (chosen) {
            EXPECT_EQ(choice.scl, c.chosenScl);
            EXPECT_EQ(choice.sda, c.chosenSda);
            EXPECT_EQ(choice.used.rfind(std::string(c.chosenScl) + " and " + c.chosenSda, 0), 0u)
                << choice.used;
        } else {
            EXPECT_NE(error.find(c.missing), std::string::npos) << error;
        }
    }
}

// An asked rate within one part in a million of the capture's is the
// capture's; beyond it, above or below, it is refused.
TEST(WireReaderEdges, TheSampleRateAgreementOneStepEitherSide) {
    struct Case {
        double capture, asked;
        bool taken;
    };
    const Case cases[] = {
        {10e6, 10e6 + 9, true},       {10e6, 10e6 + 11, false}, {10e6, 10e6 - 9, true},
        {10e6, 10e6 - 11, false},     {4e6, 4e6 + 3.9, true},   {4e6, 4e6 + 4.1, false},
        {4e6, 4e6 - 3.9, true},       {4e6, 4e6 - 4.1, false},  {1e12, 1e12 + 9.9e5, true},
        {1e12, 1e12 - 1.01e6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " against " + std::to_string(c.capture));
        CaptureInfo info;
        info.sampleRate = c.capture;
        double rate = 0;
        std::string error;
        EXPECT_EQ(ChooseSampleRate(info, c.asked, rate, error), c.taken) << error;
        if (c.taken) {
            EXPECT_EQ(rate, c.capture);  // the capture's own, not the asked
        } else {
            EXPECT_NE(error.find("asked"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Decoder output made by hand for the wire check's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ar0330::simtest {

// Decoder output as sigrok's I2C decoder prints it, at 1 MHz: 10 us a bit.
// As the decoder does, a byte's row runs a little into its ACK's row.
class Capture {
  public:
    // One transfer to the 7-bit address, bytes written, each acknowledged
    // unless `nack` names it (1-based data byte, 0 the address). With
    // `stop`, the master stops there, as a host does.
    Capture &Write(std::uint8_t address, const std::vector<std::uint8_t> &bytes, int nack = -1,
                   bool stop = false) {
        Row(now_, now_, "Start");
        Byte(address, "Address write", nack == 0);
        for (std::size_t i = 0; i < bytes.size() && !(stop && nack >= 0 && i >= std::size_t(nack));
             ++i) {
            Byte(bytes[i], "Data write", nack == static_cast<int>(i + 1));
        }
        now_ += 5;
        Row(now_, now_, "Stop");
        lastStop_ = now_;
        now_ += 20;
        return *this;
    }
    // A register read: its address written, a repeated start, two bytes read,
    // the last not acknowledged by the master as it ends the read. With
    // `refused`, the sensor does not acknowledge the address read and the
    // master stops.
    Capture &Read(std::uint16_t reg, bool refused = false) {
        Row(now_, now_, "Start");
        Byte(0x10, "Address write", false);
        Byte(static_cast<std::uint8_t>(reg >> 8), "Data write", false);
        Byte(static_cast<std::uint8_t>(reg), "Data write", false);
        Row(now_ + 5, now_ + 5, "Start repeat");
        now_ += 10;
        Byte(0x10, "Address read", refused);
        if (!refused) {
            Byte(0x12, "Data read", false);
            Byte(0x34, "Data read", true);
        }
        now_ += 5;
        Row(now_, now_, "Stop");
        now_ += 20;
        return *this;
    }
    Capture &Register(std::uint16_t reg, std::uint16_t value) {
        return Write(0x10,
                     {static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg),
                      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    Capture &Wait(double ms) {
        now_ += static_cast<std::uint64_t>(ms * 1000.0);
        return *this;
    }
    Capture &At(double ms) {
        now_ = static_cast<std::uint64_t>(ms * 1000.0);
        return *this;
    }
    // A change to one write of the start-up (from 0): not acknowledged at
    // `nack` with the master stopping there (as Write), or its value with
    // `flip` XORed; the pause before it `pauseDelta` samples off the asked
    // (else 20 more, the first pause `firstPauseDelta`); with `retry`,
    // written again whole after the refused one.
    struct StartUpFault {
        std::size_t write = SIZE_MAX;
        int nack = -1;
        std::uint16_t flip = 0;
        long pauseDelta = 20;
        bool retry = false;
        long firstPauseDelta = 20;
    };
    // The driver's start-up as its i2ctransfer replay gives it; each pause
    // lasts, from the stop before it to the start after it, as long as the
    // driver asked plus 20 samples, the first plus `firstPauseDelta`.
    Capture &StartUp(const std::string &script, long firstPauseDelta = 20) {
        StartUpFault none;
        none.firstPauseDelta = firstPauseDelta;
        return StartUp(script, none);
    }
    Capture &StartUp(const std::string &script, const StartUpFault &fault) {
        std::istringstream lines(script);
        std::string line;
        std::size_t write = 0;
        bool paused = false;
        while (std::getline(lines, line)) {
            unsigned b[4];
            double seconds = 0;
            if (std::sscanf(line.c_str(), "i2ctransfer -y 0 w4@0x10 %x %x %x %x", &b[0], &b[1],
                            &b[2], &b[3]) == 4) {
                const std::vector<std::uint8_t> bytes(b, b + 4);
                if (write++ != fault.write) {
                    Write(0x10, bytes);
                    continue;
                }
                std::vector<std::uint8_t> changed = bytes;
                changed[2] ^= static_cast<std::uint8_t>(fault.flip >> 8);
                changed[3] ^= static_cast<std::uint8_t>(fault.flip);
                Write(0x10, changed, fault.nack, true);
                if (fault.retry) {
                    Write(0x10, bytes);
                }
            } else if (std::sscanf(line.c_str(), "pause %lf", &seconds) == 1) {
                const long delta = write == fault.write ? fault.pauseDelta
                                   : paused             ? 20
                                                        : fault.firstPauseDelta;
                paused = true;
                now_ = lastStop_ + static_cast<std::uint64_t>(std::llround(seconds * 1e6) + delta);
            }
        }
        return *this;
    }
    std::string Text() const { return text_; }

  private:
    void Row(std::uint64_t start, std::uint64_t end, const std::string &text) {
        text_ += std::to_string(start) + "-" + std::to_string(end) + " i2c-1: " + text + "\n";
    }
    void Byte(std::uint8_t value, const char *what, bool nack) {
        for (int bit = 0; bit < 8; ++bit) {
            Row(now_ + 10 * (7 - bit), now_ + 10 * (8 - bit), std::to_string(value >> bit & 1));
        }
        char text[32];
        std::snprintf(text, sizeof text, "%s: %02X", what, value);
        Row(now_, now_ + 82, text);
        Row(now_ + 79, now_ + 90, nack ? "NACK" : "ACK");
        now_ += 90;
    }
    std::uint64_t now_ = 0;
    std::uint64_t lastStop_ = 0;
    std::string text_;
};

}  // namespace ar0330::simtest

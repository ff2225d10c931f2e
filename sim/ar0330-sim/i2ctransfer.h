// SPDX-License-Identifier: MIT
// Replays of bus traffic on a real board with i2c-tools' i2ctransfer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ar0330::simcli {

struct ReplayStep {
    bool pause = false;
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::uint64_t pauseNs = 0;
};

// The 7-bit address i2ctransfer takes for the driver's 8-bit device address.
constexpr std::uint8_t SevenBitAddress(std::uint8_t eightBit) {
    return eightBit >> 1;
}

// A titled shell-script body, one line per step: a 4-byte write, address and
// value most significant byte first as on the wire, or a sleep.
std::string I2cTransferScript(const std::vector<ReplayStep> &steps, int bus,
                              std::uint8_t deviceAddress, const std::string &title);

// A titled shell-script body that reads each register back, a 2-byte address
// write and a 2-byte read in one transfer, and prints a capture line
// "0xADDR 0xVALUE" for it; the value meant stands in a comment beside each.
std::string ReadBackScript(const std::map<std::uint16_t, std::uint16_t> &registers, int bus,
                           std::uint8_t deviceAddress, const std::string &title);

}  // namespace ar0330::simcli

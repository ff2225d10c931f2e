// SPDX-License-Identifier: MIT
// The values on ar0330-sim's command line, each read from its text: false
// for one that does not read or lies outside its range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input_limits.h"

namespace ar0330::simcli {

struct PixelDetectWindow {
    int from = 0;  // first frame with pixel detect on
    int to = 0;    // first frame with it off again
};

// "WxH", each 1 to kLargestSide.
bool ParseSize(const std::string &text, std::uint16_t &width, std::uint16_t &height);
// A frame rate the driver takes.
bool ParseFps(const std::string &text, float &fps);
// ADDR[,ADDR...], each in hex ("0x" optional), none twice.
bool ParseAddressList(const std::string &text, std::vector<std::uint16_t> &addresses);
// "A:B", 0 <= A < B <= kLargestIndex.
bool ParseWindow(const std::string &text, PixelDetectWindow &window);
// A rate in Hz, kLowestRate to kHighestRate, with an optional k, M or G
// suffix in either case (as sigrok-cli takes them): "10M", "400k", "1G", "4m".
bool ParseRate(const std::string &text, double &rate);
// The bus clocks a dump is laid out at: 100k or 400k.
bool ParseBusSpeed(const std::string &text, std::uint32_t &hz);

}  // namespace ar0330::simcli

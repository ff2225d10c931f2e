// SPDX-License-Identifier: MIT
#include "option_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "capture.h"
#include "driver_limits.h"

namespace ar0330::simcli {

bool ParseInt(const std::string &text, long low, long high, int &value) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool ParseSize(const std::string &text, std::uint16_t &width, std::uint16_t &height) {
    const std::size_t x = text.find('x');
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, 65535, w) ||
        !ParseInt(text.substr(x + 1), 1, 65535, h)) {
        return false;
    }
    width = static_cast<std::uint16_t>(w);
    height = static_cast<std::uint16_t>(h);
    return true;
}

bool ParseFps(const std::string &text, float &fps) {
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    fps = std::strtof(text.c_str(), &end);
    return *end == '\0' && std::isfinite(fps) && fps >= kLowestFps && fps <= kHighestFps;
}

bool ParseAddressList(const std::string &text, std::vector<std::uint16_t> &addresses) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::uint16_t address = 0;
        if (!ParseHexWord(text.substr(start, comma - start), address) ||
            std::find(addresses.begin(), addresses.end(), address) != addresses.end()) {
            return false;
        }
        addresses.push_back(address);
        start = comma + 1;
    }
    return true;
}

bool ParseWindow(const std::string &text, PixelDetectWindow &window) {
    const std::size_t colon = text.find(':');
    return colon != std::string::npos && ParseInt(text.substr(0, colon), 0, 1000000, window.from) &&
           ParseInt(text.substr(colon + 1), 0, 1000000, window.to) && window.from < window.to;
}

bool ParseRate(const std::string &text, double &rate) {
    char *end = nullptr;
    rate = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
    if (end != nullptr && (*end == 'k' || *end == 'M')) {
        rate *= *end == 'k' ? 1e3 : 1e6;
        ++end;
    }
    return end != nullptr && *end == '\0' && std::isfinite(rate) && rate >= 1.0 && rate <= 1e12;
}

bool ParseFileName(const std::string &text, std::string &path) {
    path = text;
    return !text.empty();
}

bool ParseBusSpeed(const std::string &text, std::uint32_t &hz) {
    double rate = 0.0;
    if (!ParseRate(text, rate) || (rate != 1e5 && rate != 4e5)) {
        return false;
    }
    hz = static_cast<std::uint32_t>(rate);
    return true;
}

}  // namespace ar0330::simcli

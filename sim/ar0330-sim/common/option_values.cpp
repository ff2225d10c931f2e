// SPDX-License-Identifier: MIT
#include "option_values.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "decimal.h"
#include "hex_word.h"
#include "sensor/timing.h"

namespace ar0330::simcli {
namespace {

// "A<separator>B", each a whole number from low to high; false for any other
// text.
template <typename T>
bool ParsePair(const std::string &text, char separator, T low, T high, T &a, T &b) {
    const std::size_t at = text.find(separator);
    return at != std::string::npos && sim::ReadWhole(text.substr(0, at), low, high, a) &&
           sim::ReadWhole(text.substr(at + 1), low, high, b);
}

}  // namespace

bool ParseSize(const std::string &text, std::uint16_t &width, std::uint16_t &height) {
    return ParsePair<std::uint16_t>(text, 'x', 1, kLargestSide, width, height);
}

bool ParseFps(const std::string &text, float &fps) {
    sim::Decimal rate;
    // The frame rates the driver takes; a float holds six significant digits
    // whole: a rate of more would be run, and shown, as another.
    if (!rate.Read(text) || !rate.Within(double{kMinFps}, double{kMaxFps}) ||
        rate.SignificantDigits() > std::numeric_limits<float>::digits10) {
        return false;
    }
    fps = static_cast<float>(rate.Value());
    return true;
}

bool ParseAddressList(const std::string &text, std::vector<std::uint16_t> &addresses) {
    for (std::size_t start = 0, comma = 0; start <= text.size(); start = comma + 1) {
        comma = std::min(text.find(',', start), text.size());
        std::uint16_t address = 0;
        if (!sim::ReadHexWord(std::string_view(text).substr(start, comma - start), address) ||
            std::find(addresses.begin(), addresses.end(), address) != addresses.end()) {
            return false;
        }
        addresses.push_back(address);
    }
    return true;
}

bool ParseWindow(const std::string &text, PixelDetectWindow &window) {
    return ParsePair<int>(text, ':', 0, kLargestIndex, window.from, window.to) &&
           window.from < window.to;
}

bool ParseRate(const std::string &text, double &rate) {
    // As sigrok-cli takes them: k, M and G in either case.
    const char unit = text.empty() ? '\0' : static_cast<char>(std::tolower(text.back()));
    const int shift = unit == 'k' ? 3 : unit == 'm' ? 6 : unit == 'g' ? 9 : 0;
    sim::Decimal number;
    if (!number.Read(shift > 0 ? text.substr(0, text.size() - 1) : text)) {
        return false;
    }
    number.Shift(shift);
    rate = number.Value();
    return number.Within(kLowestRate, kHighestRate);
}

bool ParseBusSpeed(const std::string &text, std::uint32_t &hz) {
    double rate = 0.0;
    // Both speeds are whole numbers a double holds exactly, so they are compared without a
    // tolerance.
    if (!ParseRate(text, rate) || (rate != 1e5 && rate != 4e5)) {
        return false;
    }
    hz = static_cast<std::uint32_t>(rate);
    return true;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "decimal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ar0330::simcli {
namespace {

// Reads decimal text into a sign, a digit string and a power of ten, so that range and
// whole-number tests work on the exact digits and rounding to a double waits until Value. Compare
// reads its bound the same way. ParseWhole chains these steps for integers, while ShownNumber goes
// the other way and finds a short text for a double.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond this say nothing a command line needs and would only
// overflow the arithmetic.
constexpr long kLargestExponent = 100000;

}  // namespace

bool Decimal::Read(const std::string &text) {
    std::size_t i = 0;
    // A refused text can leave this new sign beside the old digits, so the number must not be used
    // after false.
    negative_ = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative_ = text[i] == '-';
        ++i;
    }
    std::string all;  // every digit written, in order
    long pointAt = -1;
    const std::size_t first = i;
    while (i < text.size() && IsDigit(text[i])) {
        all += text[i++];
    }
    if (i == first) {
        return false;  // a digit before any point: ".5" and "-" do not read
    }
    if (i < text.size() && text[i] == '.') {
        pointAt = static_cast<long>(all.size());
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) {
            all += text[i++];
        }
        if (i == fraction) {
            return false;  // "5." does not read
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            down = text[i] == '-';
            ++i;
        }
        const std::size_t digits = i;
        while (i < text.size() && IsDigit(text[i])) {
            exponent = exponent * 10 + (text[i++] - '0');
            // Tested after each digit, so the value never passes 1000009 and cannot overflow,
            // however many digits follow.
            if (exponent > kLargestExponent) {
                return false;
            }
        }
        if (i == digits) {
            return false;
        }
        exponent = down ? -exponent : exponent;
    }
    if (i != text.size()) {
        return false;
    }
    const long integerDigits = pointAt < 0 ? static_cast<long>(all.size()) : pointAt;
    const std::size_t lead = all.find_first_not_of('0');
    if (lead == std::string::npos) {
        digits_.clear();
        exponent_ = 0;
        return true;
    }
    const std::size_t last = all.find_last_not_of('0');
    digits_ = all.substr(lead, last + 1 - lead);
    // Puts the point in front of the first nonzero digit: "12.50" gives "125" and 2 (0.125 *
    // 10^2), "0.05" gives "5" and 1 - 2 = -1.
    exponent_ = exponent + integerDigits - static_cast<long>(lead);
    return true;
}

int Decimal::Compare(const char *bound) const {
    Decimal other;
    if (!other.Read(bound)) {
        std::abort();  // the bounds are the program's own
    }
    const bool zero = digits_.empty();
    const bool otherZero = other.digits_.empty();
    // Zero has no digits to compare, so only the signs count here, and "-0" equals "0".
    if (zero || otherZero) {
        const int self = zero ? 0 : (negative_ ? -1 : 1);
        const int them = otherZero ? 0 : (other.negative_ ? -1 : 1);
        return self < them ? -1 : (self > them ? 1 : 0);
    }
    if (negative_ != other.negative_) {
        return negative_ ? -1 : 1;
    }
    // Same sign: compare the magnitudes, then turn the result for negatives.
    int magnitude = 0;
    // Both digit strings start with a nonzero digit, so the larger exponent is the larger
    // magnitude.
    if (exponent_ != other.exponent_) {
        magnitude = exponent_ < other.exponent_ ? -1 : 1;
    } else {
        // With equal exponents, text order is numeric order: "12" sorts before "125" as 0.12 is
        // below 0.125.
        const int c = digits_.compare(other.digits_);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return negative_ ? -magnitude : magnitude;
}

bool Decimal::Whole() const {
    // No digit may fall behind the point: 1200 is "12" with exponent 4 and passes, 12.5 is "125"
    // with 2 and fails.
    return exponent_ >= static_cast<long>(digits_.size());
}

double Decimal::Value() const {
    if (digits_.empty()) {
        return 0.0;
    }
    const std::string text = (negative_ ? "-0." : "0.") + digits_ + "e" + std::to_string(exponent_);
    return std::strtod(text.c_str(), nullptr);
}

bool ParseWhole(const std::string &text, long low, long high, long &value) {
    Decimal number;
    // The range is checked on the exact digits, so a number above `high` never reaches the cast;
    // "1e3" and "12.0" count as whole.
    if (!number.Read(text) || !number.Whole() ||
        !number.Within(std::to_string(low).c_str(), std::to_string(high).c_str())) {
        return false;
    }
    value = static_cast<long>(number.Value());
    return true;
}

std::string ShownNumber(double value) {
    char text[64];
    // 17 significant digits bring back any finite double, so the search ends with a match; 0.1
    // stops at one digit.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    std::string shortest = text;
    if (shortest.find('e') == std::string::npos || value >= 1e15 || value <= -1e15) {
        return shortest;
    }
    // Written out in full: "0.00001", "1000000".
    for (int decimals = 0; decimals < 40; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The one reading of a number on ar0330-sim's command line: decimal digits,
// an optional sign, fraction and exponent, nothing before or after (no space,
// no hexadecimal, no "inf" or "nan"). Ranges are checked on the number as
// written, exactly, before it is rounded to the type that holds it.
#pragma once

#include <string>

namespace ar0330::simcli {

class Decimal {
  public:
    // False for any text that is not such a number.
    bool Read(const std::string &text);
    // Scales by a power of ten: 1e3 for a "k" suffix.
    void Shift(int powerOfTen) { exponent_ += powerOfTen; }

    // -1, 0 or 1 as the number is below, at or above `bound`, itself a number
    // as Read takes it.
    int Compare(const char *bound) const;
    bool Within(const char *low, const char *high) const {
        return Compare(low) >= 0 && Compare(high) <= 0;
    }
    bool Whole() const;
    // The digits written, leading and trailing zeros left out: 6 for 29.9700.
    int SignificantDigits() const { return static_cast<int>(digits_.size()); }
    // The nearest double.
    double Value() const;

  private:
    // The number is (-1)^negative_ * 0.digits_ * 10^exponent_, digits_ without
    // leading or trailing zeros (empty for zero).
    bool negative_ = false;
    std::string digits_;
    long exponent_ = 0;
};

// A whole decimal number in [low, high].
bool ParseWhole(const std::string &text, long low, long high, long &value);

// A number as it is shown: the fewest digits that read back as `value`
// (0.5 stays "0.5", 1e-05 stays small), never in exponent form below 1e15.
std::string ShownNumber(double value);

}  // namespace ar0330::simcli

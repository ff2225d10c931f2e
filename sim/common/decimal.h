// SPDX-License-Identifier: MIT
// Numbers as the desk kit and the simulated platform read and show them. One
// reading for every option and every field of every file: decimal digits, an
// optional sign, fraction and exponent ("25", "+29.97", "3e1"), nothing
// before or after (no space, no hexadecimal, no "inf" or "nan"). A range is
// checked on the number as written, exactly, before it is rounded to the
// type that holds it. One showing: the fewest digits that read back as the
// value, in its own type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace ar0330::sim {

class Decimal {
  public:
    // False for any text that is not such a number.
    bool Read(std::string_view text);
    // Scales by a power of ten: 1e3 for a "k" suffix.
    void Shift(int powerOfTen) { exponent_ += powerOfTen; }

    // -1, 0 or 1 as the number is below, at or above `bound`, itself a number
    // as Read takes it (the program's own: one that does not read aborts).
    int Compare(std::string_view bound) const;
    // The same against a bound as its shortest text: the decimal written.
    int Compare(double bound) const;
    template <typename Bound>
    bool Within(Bound low, Bound high) const {
        return Compare(low) >= 0 && Compare(high) <= 0;
    }
    bool Whole() const { return exponent_ >= static_cast<long>(digits_.size()); }
    // The digits written, leading and trailing zeros left out: 6 for 29.9700.
    int SignificantDigits() const { return static_cast<int>(digits_.size()); }
    // The nearest double.
    double Value() const;
    // The whole number it is, exactly, when it is one and T holds it.
    template <typename T>
    bool ToWhole(T &value) const;

  private:
    int CompareWith(const Decimal &other) const;

    // The number is (-1)^negative_ * 0.digits_ * 10^exponent_, digits_ without
    // leading or trailing zeros (empty for zero).
    bool negative_ = false;
    std::string digits_;
    long exponent_ = 0;
};

// A whole number in [low, high], read as Decimal reads it.
template <typename T>
bool ReadWhole(std::string_view text, T low, T high, T &value);

// A number as it is shown: the fewest digits that read back as `value` in its
// own type (0.5 stays "0.5", 29.97f "29.97"), written out in full below 1e15
// ("0.00001", "1000000").
std::string ShownNumber(double value);
std::string ShownNumber(float value);
template <typename T>
std::enable_if_t<std::is_integral_v<T>, std::string> ShownNumber(T value) {
    return std::to_string(value);
}

// --- The reading -------------------------------------------------------------

namespace decimal_detail {

// Exponents beyond this say nothing a number of the kit needs and would only
// overflow the arithmetic.
inline constexpr long kLargestExponent = 100000;

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The fewest significant digits, from 1 to `most`, that read back as `value`
// through `back`, in %g form; then, where that took an exponent below 1e15,
// the fewest decimals in %f form.
template <typename T, typename Back>
std::string Shortest(T value, int most, Back back) {
    char text[64];
    const double wide = static_cast<double>(value);
    for (int precision = 1; precision <= most; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, wide);
        if (back(text) == value) {
            break;
        }
    }
    if (std::string_view(text).find('e') == std::string_view::npos || wide >= 1e15 ||
        wide <= -1e15) {
        return text;
    }
    for (int decimals = 0; decimals < 40; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, wide);
        if (back(text) == value) {
            break;
        }
    }
    return text;
}

}  // namespace decimal_detail

inline bool Decimal::Read(std::string_view text) {
    using decimal_detail::IsDigit;
    std::size_t i = 0;
    negative_ = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative_ = text[i] == '-';
        ++i;
    }
    // Every digit written, leading zeros left out; `written` counts them all.
    digits_.clear();
    long written = 0;
    long leading = 0;  // zeros before the first other digit
    const auto take = [&](char c) {
        ++written;
        if (digits_.empty() && c == '0') {
            ++leading;
        } else {
            digits_ += c;
        }
    };
    const std::size_t first = i;
    while (i < text.size() && IsDigit(text[i])) {
        take(text[i++]);
    }
    if (i == first) {
        return false;  // a digit before any point: ".5" and "-" do not read
    }
    const long integerDigits = written;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) {
            take(text[i++]);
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
            if (exponent > decimal_detail::kLargestExponent) {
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
    const std::size_t last = digits_.find_last_not_of('0');
    if (last == std::string::npos) {
        digits_.clear();
        exponent_ = 0;
        return true;
    }
    digits_.resize(last + 1);
    exponent_ = exponent + integerDigits - leading;
    return true;
}

inline int Decimal::CompareWith(const Decimal &other) const {
    const bool zero = digits_.empty();
    const bool otherZero = other.digits_.empty();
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
    if (exponent_ != other.exponent_) {
        magnitude = exponent_ < other.exponent_ ? -1 : 1;
    } else {
        const int c = digits_.compare(other.digits_);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return negative_ ? -magnitude : magnitude;
}

inline int Decimal::Compare(std::string_view bound) const {
    Decimal other;
    if (!other.Read(bound)) {
        std::abort();  // the bounds are the program's own
    }
    return CompareWith(other);
}

inline int Decimal::Compare(double bound) const {
    return Compare(ShownNumber(bound));
}

inline double Decimal::Value() const {
    if (digits_.empty()) {
        return 0.0;
    }
    const std::string text = (negative_ ? "-0." : "0.") + digits_ + "e" + std::to_string(exponent_);
    return std::strtod(text.c_str(), nullptr);
}

template <typename T>
bool Decimal::ToWhole(T &value) const {
    static_assert(std::is_integral_v<T>, "a whole number of an integral type");
    if (!Whole()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    if (!digits_.empty()) {
        for (long i = 0; i < exponent_; ++i) {
            const auto digit = static_cast<std::uint64_t>(
                i < static_cast<long>(digits_.size()) ? digits_[static_cast<std::size_t>(i)] - '0'
                                                      : 0);
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                return false;
            }
            magnitude = magnitude * 10 + digit;
        }
    }
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (!negative_ || magnitude == 0) {
        if (magnitude > largest) {
            return false;
        }
        value = static_cast<T>(magnitude);
        return true;
    }
    if constexpr (std::is_unsigned_v<T>) {
        return false;
    } else {
        // The most negative value's magnitude is one above the largest.
        if (magnitude - 1 > largest) {
            return false;
        }
        value = static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
        return true;
    }
}

template <typename T>
bool ReadWhole(std::string_view text, T low, T high, T &value) {
    static_assert(std::is_integral_v<T>, "a whole number of an integral type");
    T read = 0;
    // Digits alone, the form of nearly every number a file holds (the
    // decoder's samples, millions of them), are the number they spell: read
    // straight, where 18 of them cannot overflow.
    bool digits = !text.empty() && text.size() <= 18;
    std::uint64_t number = 0;
    for (std::size_t i = 0; digits && i < text.size(); ++i) {
        digits = decimal_detail::IsDigit(text[i]);
        number = number * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (digits) {
        if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return false;
        }
        read = static_cast<T>(number);
    } else {
        Decimal decimal;
        if (!decimal.Read(text) || !decimal.ToWhole(read)) {
            return false;
        }
    }
    if (read < low || read > high) {
        return false;
    }
    value = read;
    return true;
}

inline std::string ShownNumber(double value) {
    return decimal_detail::Shortest(value, 17,
                                    [](const char *text) { return std::strtod(text, nullptr); });
}

inline std::string ShownNumber(float value) {
    return decimal_detail::Shortest(value, 9,
                                    [](const char *text) { return std::strtof(text, nullptr); });
}

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
// The defaults' numbers as the text view and the JSON write them.
#pragma once

#include <string>

namespace ar0330::simcli {

// The shortest text that reads back as the same float.
std::string Number(float value);
// Nine significant digits.
std::string Number(double value);
template <typename T>
std::string Number(T value) {
    return std::to_string(value);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <cstdio>
#include <cstdlib>

namespace ar0330::simcli {

std::string Number(float value) {
    char text[32];
    // Nine significant digits are enough to tell any two finite floats apart, so the search ends
    // there; 0.1f already matches at six, as "0.1".
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string Number(double value) {
    char text[32];
    // %g drops trailing zeros, so 0.5 gives "0.5".
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace ar0330::simcli

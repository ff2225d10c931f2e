// SPDX-License-Identifier: MIT
// Expected data checked in beside the tests: text files of one item a line,
// with '#' comment lines for the reader.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace ar0330::test {

// The lines of an expected-data file, comment and blank lines left out, each
// ending in a newline; a file that cannot be read fails the test.
inline std::string ReadExpectedData(const std::string &path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.is_open()) << "cannot read " << path;
    std::string text;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') {
            text += line + "\n";
        }
    }
    return text;
}

}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// Text inputs read a line at a time, in memory that does not grow with the
// file: a line longer than any the format allows is refused, not gathered.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ios>
#include <istream>
#include <string>

#include "text_limits.h"

namespace ar0330::simcli {

using sim::TooLongText;

enum class LineRead { kLine, kEnd, kTooLong };

// The next line of `in` without its '\n' (a last line without one too). A
// read that fails (a folder named as the file, an I/O error) ends the input
// with the stream bad and errno saying why. The file buffer reports such a
// read by throwing, which the stream would catch but a read straight from the
// buffer does not.
inline LineRead ReadLine(std::istream &in, std::string &line) {
    line.clear();
    std::streambuf *buffer = in.rdbuf();
    try {
        for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
            if (c == '\n') {
                return LineRead::kLine;
            }
            if (line.size() == sim::kLongestLine) {
                return LineRead::kTooLong;
            }
            line.push_back(static_cast<char>(c));
        }
    } catch (const std::ios_base::failure &) {
        const int cause = errno;
        in.setstate(std::ios::badbit);
        errno = cause;
        return LineRead::kEnd;
    }
    in.setstate(std::ios::eofbit);
    return line.empty() ? LineRead::kEnd : LineRead::kLine;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Register captures: register lines (register_line.h: "0xADDR 0xVALUE", the
// simulated bus's state file is one too), with a header of "#" lines before
// them. readback's script prints one, compare and decode read one.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace ar0330::simcli {

using Capture = std::map<std::uint16_t, std::uint16_t>;

// The text behind '#' on a comment line of the header, with its number.
struct Comment {
    int line = 0;
    std::string text;
};

// False with a one-line reason naming the file (and the line) for a missing
// or unreadable file or a line that does not read as a register line, or
// names a register a second time; `capture` is then left empty. The header's
// comments go to `comments` when given: the lines that are only a comment,
// before the first register line (the "# key: value" lines the read-back
// script writes).
bool ReadCapture(const std::string &path, Capture &capture, std::string &error,
                 std::vector<Comment> *comments = nullptr);
// The same from a stream, `path` naming it in the error lines.
bool ParseCapture(const std::string &path, std::istream &in, Capture &capture, std::string &error,
                  std::vector<Comment> *comments = nullptr);

}  // namespace ar0330::simcli

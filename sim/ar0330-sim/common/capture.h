// SPDX-License-Identifier: MIT
// Register captures: one register a line, "0xADDR 0xVALUE", four hex digits
// each ("0x" optional, either case); blank lines and text behind '#' are
// skipped. readback's script prints one, compare and decode read one.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ar0330::simcli {

using Capture = std::map<std::uint16_t, std::uint16_t>;

// The text behind '#' on a comment line of the header, with its number.
struct Comment {
    int line = 0;
    std::string text;
};

// The one line for a capture that holds no register line (an empty file, a
// header alone): nothing to explain or compare, not a sensor without writes.
std::string NoRegisterLine(const std::string &path);

// False with a one-line reason naming the file (and the line) for a missing
// or unreadable file, an unreadable line, an address or value above 0xFFFF or
// a register given twice; `capture` is then left empty. The header's comments
// go to `comments` when given: the lines that are only a comment, before the
// first register line (the "# key: value" lines the read-back script writes).
bool ReadCapture(const std::string &path, Capture &capture, std::string &error,
                 std::vector<Comment> *comments = nullptr);
// The same from a stream, `path` naming it in the error lines.
bool ParseCapture(const std::string &path, std::istream &in, Capture &capture, std::string &error,
                  std::vector<Comment> *comments = nullptr);

// One 16-bit word in hex, "0x" optional; false for anything else.
bool ParseHexWord(const std::string &token, std::uint16_t &value);

std::string CaptureLine(std::uint16_t address, std::uint16_t value);

}  // namespace ar0330::simcli

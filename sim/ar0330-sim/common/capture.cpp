// SPDX-License-Identifier: MIT
#include "capture.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include "line_reader.h"
#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

enum class Parsed { kOk, kUnreadable, kOutOfRange };

// The header's comment lines kept, at most: the header's keys are a handful.
constexpr std::size_t kHeaderLines = 64;

Parsed ParseHex(const std::string &token, std::uint16_t &value) {
    std::size_t start = token.rfind("0x", 0) == 0 || token.rfind("0X", 0) == 0 ? 2 : 0;
    if (start == token.size()) {
        return Parsed::kUnreadable;
    }
    for (std::size_t i = start; i < token.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(token[i]))) {
            return Parsed::kUnreadable;
        }
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(token.c_str() + start, nullptr, 16);
    if (errno == ERANGE || parsed > 0xFFFF) {
        return Parsed::kOutOfRange;
    }
    value = static_cast<std::uint16_t>(parsed);
    return Parsed::kOk;
}

}  // namespace

bool ParseHexWord(const std::string &token, std::uint16_t &value) {
    return ParseHex(token, value) == Parsed::kOk;
}

std::string CaptureLine(std::uint16_t address, std::uint16_t value) {
    char line[16];
    std::snprintf(line, sizeof line, "0x%04X 0x%04X", address, value);
    return line;
}

bool ReadCapture(const std::string &path, Capture &capture, std::string &error,
                 std::vector<Comment> *comments) {
    capture.clear();
    if (path == "-") {
        return ParseCapture("standard input", std::cin, capture, error, comments);
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    return ParseCapture(path, in, capture, error, comments);
}

bool ParseCapture(const std::string &path, std::istream &in, Capture &capture, std::string &error,
                  std::vector<Comment> *comments) {
    capture.clear();
    Capture read;
    std::map<std::uint16_t, int> lineOf;
    std::string line;
    int number = 0;
    for (LineRead got; (got = ReadLine(in, line)) != LineRead::kEnd;) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (got == LineRead::kTooLong) {
            error = where + TooLongText();
            return false;
        }
        const std::size_t hash = line.find('#');
        std::istringstream fields(line.substr(0, hash));
        std::string tokens[3];
        int count = 0;
        while (count < 3 && fields >> tokens[count]) {
            ++count;
        }
        if (count == 0) {
            // The header: the comment lines before the first register line.
            // A comment after it, or behind a register, is only a comment.
            if (comments != nullptr && hash != std::string::npos && read.empty() &&
                comments->size() < kHeaderLines) {
                comments->push_back({number, line.substr(hash + 1)});
            }
            continue;
        }
        std::uint16_t address = 0;
        std::uint16_t value = 0;
        const Parsed a = count == 2 ? ParseHex(tokens[0], address) : Parsed::kUnreadable;
        const Parsed v = a == Parsed::kOk ? ParseHex(tokens[1], value) : Parsed::kUnreadable;
        if (a == Parsed::kOutOfRange || v == Parsed::kOutOfRange) {
            error = where +
                    (a == Parsed::kOutOfRange ? "address " + tokens[0] : "value " + tokens[1]) +
                    " out of range (0 to 0xFFFF)";
            return false;
        }
        if (a != Parsed::kOk || v != Parsed::kOk) {
            error = where + "unreadable line (expected \"0xADDR 0xVALUE\")";
            return false;
        }
        if (!read.emplace(address, value).second) {
            char text[64];
            std::snprintf(text, sizeof text, "register 0x%04X given twice (first on line %d)",
                          address, lineOf[address]);
            error = where + text;
            return false;
        }
        lineOf[address] = number;
    }
    if (in.bad()) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    capture = std::move(read);
    return true;
}

std::string NoRegisterLine(const std::string &path) {
    return (path == "-" ? std::string("standard input") : sim::QuotedName(path)) +
           ": no register line (expected \"0xADDR 0xVALUE\")";
}

}  // namespace ar0330::simcli

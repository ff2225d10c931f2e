// SPDX-License-Identifier: MIT
#include "script_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "hex_word.h"
#include "line_reader.h"

namespace ar0330::simcli {

namespace {

constexpr std::uint32_t kEndTag = 0xFFFF;

std::string Trim(const std::string &text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

bool ReadScript(const std::string &path, std::vector<std::uint32_t> &words, std::string &error) {
    if (path == "-") {
        return ParseScript("standard input", std::cin, words, error);
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script '" + path + "': " + std::strerror(errno);
        return false;
    }
    return ParseScript(path, in, words, error);
}

bool ParseScript(const std::string &path, std::istream &in, std::vector<std::uint32_t> &words,
                 std::string &error) {
    words.clear();
    bool ended = false;
    std::string line;
    int number = 0;
    for (LineRead got; (got = ReadLine(in, line)) != LineRead::kEnd;) {
        ++number;
        if (got == LineRead::kTooLong) {
            error = path + ":" + std::to_string(number) + ": " + TooLongText();
            return false;
        }
        const std::string text = Trim(line.substr(0, line.find('#')));
        if (text.empty()) {
            continue;
        }
        std::uint32_t word = 0;
        if (!sim::ReadHexWord(text, word)) {
            error = path + ":" + std::to_string(number) + ": not a 32-bit hex word: '" + text + "'";
            return false;
        }
        if (ended) {
            error = path + ":" + std::to_string(number) + ": word after the end word";
            return false;
        }
        words.push_back(word);
        ended = (word >> 16) == kEndTag;
    }
    if (in.bad()) {
        error = "cannot read script '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!ended) {
        error = path + ": script has no end word (FFFF....)";
        return false;
    }
    return true;
}

}  // namespace ar0330::simcli

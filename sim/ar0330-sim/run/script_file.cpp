// SPDX-License-Identifier: MIT
#include "script_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "hex_word.h"
#include "line_reader.h"

namespace ar0330::simcli {

// Reads a register script from a file or standard input into 32-bit words, one per line, after
// dropping comments and surrounding blanks. The script must finish with an end word, which is
// passed on with the others. The first problem stops the reading and is reported with its source,
// and with its line number where a line is at fault.
constexpr char kSpace[] = " \t\n\v\f\r";  // what isspace takes

bool ReadScript(const std::string &path, std::vector<std::uint32_t> &words, std::string &error) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    std::ifstream file;
    if (!standardInput) {
        file.open(path);
    }
    std::istream &in = standardInput ? std::cin : file;
    auto fail = [&error](const std::string &why) {
        error = why;
        return false;
    };
    if (!standardInput && !file) {
        return fail("cannot read script '" + path + "': " + std::strerror(errno));
    }
    // The caller's words are kept if the file cannot be opened; a later failure leaves those read
    // so far.
    words.clear();
    bool ended = false;
    std::string line;
    int number = 0;
    for (LineRead got; (got = ReadLine(in, line)) != LineRead::kEnd;) {
        const std::string at = name + ":" + std::to_string(++number) + ": ";
        if (got == LineRead::kTooLong) {
            return fail(at + TooLongText());
        }
        const std::string kept = line.substr(0, line.find('#'));
        const std::size_t begin = kept.find_first_not_of(kSpace);
        if (begin == std::string::npos) {
            continue;
        }
        const std::string text = kept.substr(begin, kept.find_last_not_of(kSpace) + 1 - begin);
        std::uint32_t word = 0;
        if (!sim::ReadHexWord(text, word)) {
            return fail(at + "not a 32-bit hex word: '" + text + "'");
        }
        // Blank and comment lines were skipped above, so they may still follow the end word.
        if (ended) {
            return fail(at + "word after the end word");
        }
        words.push_back(word);
        ended = (word >> 16) == 0xFFFF;  // the end word's tag
    }
    // Tested before the end word, so that a failed read is not reported as an incomplete script.
    if (in.bad()) {
        return fail("cannot read script '" + name + "': " + std::strerror(errno));
    }
    return ended || fail(name + ": script has no end word (FFFF....)");
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Register lines, "0xADDR 0xVALUE": one register a line, the form of the
// register captures (a board's read-back, which compare and decode read) and
// of the simulated bus's state file, read and written here alone, so that a
// file good for one is good for the other.
//
// Read: the address and the value each a 16-bit hex word (hex_word.h: "0x"
// optional, either case, one digit or more), blanks between them (spaces,
// tabs, \v, \f and \r, so a file with CRLF line ends reads as its twin with
// LF); text behind '#' is a comment, and a line of blanks and a comment alone
// is no register line. A NUL byte anywhere makes a line that does not read:
// no such file holds one, and a crash or a power loss leaves them. A line is
// at most kLongestLine bytes, its end aside, and a register stands once in a
// file.
// Written: "0x" and four upper-case digits each, one space between.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "hex_word.h"
#include "quoted_name.h"
#include "text_limits.h"

namespace ar0330::sim {

struct RegisterLine {
    enum class Kind { kBlank, kComment, kRegister };
    Kind kind = Kind::kBlank;
    std::uint16_t address = 0;
    std::uint16_t value = 0;
    std::string_view comment;  // kComment: the text behind '#'
};

// What an error line says the form is.
inline std::string ExpectedRegisterLine() {
    return "(expected \"0xADDR 0xVALUE\")";
}

inline std::string WriteRegisterLine(std::uint16_t address, std::uint16_t value) {
    char line[16];
    std::snprintf(line, sizeof line, "0x%04X 0x%04X", static_cast<unsigned>(address),
                  static_cast<unsigned>(value));
    return line;
}

// One line, without its line end. False with the reason for one that does
// not read.
inline bool ReadRegisterLine(std::string_view text, RegisterLine &line, std::string &why) {
    constexpr std::string_view kBlanks = " \t\r\v\f";
    line = RegisterLine{};
    if (text.size() > kLongestLine) {
        why = TooLongText();
        return false;
    }
    const std::string unreadable = "unreadable line " + ExpectedRegisterLine();
    if (text.find('\0') != std::string_view::npos) {
        why = unreadable;
        return false;
    }
    const std::size_t hash = text.find('#');
    std::string_view fields = text.substr(0, hash);
    std::string_view tokens[3];
    int count = 0;
    while (count < 3) {
        const std::size_t begin = fields.find_first_not_of(kBlanks);
        if (begin == std::string_view::npos) {
            break;
        }
        fields.remove_prefix(begin);
        const std::size_t end = std::min(fields.find_first_of(kBlanks), fields.size());
        tokens[count++] = fields.substr(0, end);
        fields.remove_prefix(end);
    }
    if (count == 0) {
        if (hash != std::string_view::npos) {
            line.kind = RegisterLine::Kind::kComment;
            line.comment = text.substr(hash + 1);
        }
        return true;
    }
    std::uint32_t address = 0;
    std::uint32_t value = 0;
    const HexRead a = count == 2 ? ReadHex(tokens[0], 16, address) : HexRead::kNotHex;
    const HexRead v = a == HexRead::kWord ? ReadHex(tokens[1], 16, value) : HexRead::kNotHex;
    if (a == HexRead::kTooWide || v == HexRead::kTooWide) {
        why = (a == HexRead::kTooWide ? "address " + std::string(tokens[0])
                                      : "value " + std::string(tokens[1])) +
              " out of range (0 to 0xFFFF)";
        return false;
    }
    if (a != HexRead::kWord || v != HexRead::kWord) {
        why = unreadable;
        return false;
    }
    line.kind = RegisterLine::Kind::kRegister;
    line.address = static_cast<std::uint16_t>(address);
    line.value = static_cast<std::uint16_t>(value);
    return true;
}

// A file of register lines, taken one line at a time: its registers, and
// the one line that says why it does not read, "NAME:LINE: why".
class RegisterLines {
  public:
    // `name` as the error lines show it (escaped here).
    explicit RegisterLines(const std::string &name) : name_(EscapedName(name)) {}

    // The next line, without its line end. False, with Error(), for one that
    // does not read or names a register a second time.
    bool Take(std::string_view text) {
        ++number_;
        std::string why;
        if (!ReadRegisterLine(text, last_, why)) {
            return Refuse(why);
        }
        if (last_.kind != RegisterLine::Kind::kRegister) {
            return true;
        }
        const auto [at, added] = registers_.try_emplace(last_.address, Entry{last_.value, number_});
        if (!added) {
            char twice[64];
            std::snprintf(twice, sizeof twice, "register 0x%04X given twice (first on line %zu)",
                          static_cast<unsigned>(last_.address), at->second.line);
            return Refuse(twice);
        }
        return true;
    }
    // The next line is longer than any the form allows: for a reader that
    // stops gathering it there.
    bool TakeTooLong() {
        ++number_;
        return Refuse(TooLongText());
    }
    // Refuses the line just taken for a reason of the file's own.
    bool Refuse(const std::string &why) {
        error_ = name_ + ":" + std::to_string(number_) + ": " + why;
        registers_.clear();
        return false;
    }

    // The line just taken; its comment points into the text given.
    const RegisterLine &Last() const { return last_; }
    std::size_t LineNumber() const { return number_; }
    const std::string &Error() const { return error_; }
    // By address.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto &[address, entry] : registers_) {
            visit(address, entry.value);
        }
    }
    bool Empty() const { return registers_.empty(); }

  private:
    struct Entry {
        std::uint16_t value;
        std::size_t line;
    };

    std::string name_;
    std::size_t number_ = 0;
    RegisterLine last_;
    std::map<std::uint16_t, Entry> registers_;
    std::string error_;
};

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
#include "capture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "input_limits.h"
#include "line_reader.h"
#include "register_line.h"

namespace ar0330::simcli {

bool ReadCapture(const std::string &path, Capture &capture, std::string &error,
                 std::vector<Comment> *comments) {
    capture.clear();
    if (path == "-") {
        // The stream gets a readable name here because `path` goes into the error lines as it
        // stands.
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
    // Cleared here as well, because a caller may come with a stream of its own and not through
    // ReadCapture. Nothing is added until the whole input has been read, which keeps the capture
    // empty on each failure.
    capture.clear();
    sim::RegisterLines lines(path);
    bool registers = false;
    std::string line;
    for (LineRead got; (got = ReadLine(in, line)) != LineRead::kEnd;) {
        // A line over the length limit is reported without its text; whichever call returns false,
        // `lines` holds the reason.
        if (!(got == LineRead::kTooLong ? lines.TakeTooLong() : lines.Take(line))) {
            error = lines.Error();
            return false;
        }
        const sim::RegisterLine &read = lines.Last();
        // Once set, this stays set, and it is updated before the comment test, so no comment after
        // the first register counts as header.
        registers = registers || read.kind == sim::RegisterLine::Kind::kRegister;
        // The header: the comment lines before the first register line. A
        // comment after it, or behind a register, is only a comment.
        if (comments != nullptr && read.kind == sim::RegisterLine::Kind::kComment && !registers &&
            comments->size() < kHeaderLines) {
            comments->push_back({static_cast<int>(lines.LineNumber()), std::string(read.comment)});
        }
    }
    // The loop ends the same way at the end of the input and on a read error. Without this test a
    // file that broke off would pass for a shorter capture.
    if (in.bad()) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The end hint makes each insertion cheap when the addresses come in rising order; in another
    // order the map is still right.
    lines.ForEach([&capture](std::uint16_t address, std::uint16_t value) {
        capture.emplace_hint(capture.end(), address, value);
    });
    return true;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// The register capture reader (the format compare and readback read and write). A capture
// that reads holds what it says: written again one register a line, it reads
// back the same, and the header's comments come before its registers. One
// that does not read says why on one line and is left empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "kit_fuzz.h"
#include "register_line.h"

using ar0330::simcli::Capture;
using ar0330::simcli::Comment;
using ar0330::simcli::ReadCapture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string path = ar0330::kitfuzz::AsFile(data, size);
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    const bool read = ReadCapture(path, capture, error, &comments);
    Capture without;
    std::string again;
    KIT_FUZZ_CHECK(ReadCapture(path, without, again) == read, "the header changed the verdict");
    if (!read) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        KIT_FUZZ_CHECK(capture.empty(), "a capture that did not read is not empty");
        return 0;
    }
    KIT_FUZZ_CHECK(without == capture, "the header changed the registers");
    int last = 0;
    for (const Comment &comment : comments) {
        KIT_FUZZ_CHECK(comment.line > last, "header comments out of order");
        last = comment.line;
    }
    if (!comments.empty()) {
        // No register line before the last header line.
        std::size_t begin = 0;
        for (int line = 1; line < last; ++line) {
            const std::size_t end = text.find('\n', begin);
            const std::string shown = text.substr(begin, end - begin);
            const std::size_t hash = shown.find('#');
            KIT_FUZZ_CHECK(
                shown.substr(0, hash).find_first_not_of(" \t\r\v\f") == std::string::npos,
                "a header comment after register line " + std::to_string(line));
            begin = end + 1;
        }
    }
    std::string written;
    for (const auto &[address, value] : capture) {
        written += ar0330::sim::WriteRegisterLine(address, value) + "\n";
    }
    Capture back;
    const std::string rewritten = ar0330::kitfuzz::AsFile(
        reinterpret_cast<const std::uint8_t *>(written.data()), written.size());
    KIT_FUZZ_CHECK(ReadCapture(rewritten, back, error), error);
    KIT_FUZZ_CHECK(back == capture, "written again, the capture reads otherwise");
    return 0;
}

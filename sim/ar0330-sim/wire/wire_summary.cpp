// SPDX-License-Identifier: MIT
// The wire check's summary: a line for the start-up, the frames, the other
// devices, and the count of findings.
#include <string>

#include "wire_check.h"

namespace ar0330::simcli {
namespace {

// "1 pause", "5 pauses".
std::string Count(std::size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void WireCheck::PrintSummary(std::FILE *out) const {
    const std::string expected = Count(writes_.size(), "register write", "register writes") +
                                 " and " + Count(pauses_, "pause", "pauses") + " expected";
    if (startupAbsent_ && startupOptional_) {
        std::fprintf(out, "start-up     %s: not in the capture, which began after it\n",
                     expected.c_str());
    } else {
        std::fprintf(out,
                     "start-up     %s: %zu in order, %s, %zu missing, %zu extra, %zu not "
                     "acknowledged, %s short\n",
                     expected.c_str(), inOrder_, Count(differ_, "differs", "differ").c_str(),
                     missing_, extra_, startupNacks_,
                     Count(shortPauses_, "pause", "pauses").c_str());
    }
    std::fprintf(out,
                 "frames       %s, %s: %zu outside the sync table, %s, %s, %zu not "
                 "acknowledged\n",
                 Count(bursts_, "burst", "bursts").c_str(),
                 Count(frameWrites_, "register write", "register writes").c_str(), outside_,
                 Count(illegal_, "illegal value", "illegal values").c_str(),
                 Count(periodsOff_, "period off", "periods off").c_str(), frameNacks_);
    std::fprintf(out, "other        %s to other addresses",
                 Count(others_, "transfer", "transfers").c_str());
    if (emptyStarts_ > 0) {
        std::fprintf(out, ", %s stopped before an address",
                     Count(emptyStarts_, "start", "starts").c_str());
    }
    std::fputc('\n', out);
    std::fprintf(out, "findings     %zu\n", findings_);
}

}  // namespace ar0330::simcli

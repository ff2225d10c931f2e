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

std::string WireCheck::ModeLine() const {
    if (modeGiven_ || candidates_ == nullptr) {
        return "";
    }
    return (found_ ? "mode: the capture's start-up is " + checked_->sequence + " (" +
                         checked_->mode + ")" + Also(*checked_, byPeriod_)
                   : "mode: no start-up of the driver's matches the capture's; judged against " +
                         checked_->mode) +
           (!sections_.back().wdrFound ? ""
            : wdr_                     ? "; its frames are WDR"
                                       : "; its frames are linear") +
           "\n";
}

void WireCheck::PrintSummary(std::FILE *out) const {
    for (std::size_t k = 0; k < sections_.size(); ++k) {
        const Section &c = sections_[k];
        const std::string expected = Count(c.writes, "register write", "register writes") +
                                     " and " + Count(c.pauses, "pause", "pauses") + " expected";
        const std::string label = k == 0 ? "start-up    " : "start-up " + std::to_string(k + 1);
        if (c.absent && startupOptional_) {
            std::fprintf(out, "%-12s %s: not in the capture, which began after it\n", label.c_str(),
                         expected.c_str());
        } else {
            std::fprintf(out,
                         "%-12s %s: %zu in order, %s, %zu missing, %zu extra, %zu not "
                         "acknowledged, %s short\n",
                         label.c_str(), expected.c_str(), c.inOrder,
                         Count(c.differ, "differs", "differ").c_str(), c.missing, c.extra, c.nacks,
                         Count(c.shortPauses, "pause", "pauses").c_str());
        }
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

// SPDX-License-Identifier: MIT
// The wire check's summary: a line for the start-up, the frames, the other
// devices, and the count of findings.
#include <string>

#include "wire_check.h"

namespace ar0330::simcli {
namespace {

// "1 pause", "5 pauses".
std::string Count(std::size_t n, const char *one, const char *many) {
    // Only exactly 1 takes the singular, so zero reads "0 pauses".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string WireCheck::ModeLine() const {
    // With the mode given, or no candidates to choose from, there is no match to report and the
    // result is empty, without even a newline.
    if (modeGiven_ || candidates_ == nullptr) {
        return "";
    }
    // Both outcomes name checked_, so it must be set by now, and sections_ must not be empty. The
    // WDR clause depends on the last section alone: without wdrFound there it is left out.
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
        // The first section carries no number and the second is labelled 2. The strings Count
        // returns live until the fprintf call ends, so their c_str pointers stay valid.
        std::fprintf(
            out, "start-up %-3s %s and %s expected: ", k == 0 ? "" : std::to_string(k + 1).c_str(),
            Count(c.writes, "register write", "register writes").c_str(),
            Count(c.pauses, "pause", "pauses").c_str());
        // Absence is excused only while startupOptional_ is set; otherwise an absent section gets
        // its tallies printed too.
        if (c.absent && startupOptional_) {
            std::fputs("not in the capture, which began after it\n", out);
        } else {
            std::fprintf(out,
                         "%zu in order, %s, %zu missing, %zu extra, %zu not acknowledged, %s "
                         "short\n",
                         c.inOrder, Count(c.differ, "differs", "differ").c_str(), c.missing,
                         c.extra, c.nacks, Count(c.shortPauses, "pause", "pauses").c_str());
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
    // The line is still open here, so this part can be added before the newline.
    if (emptyStarts_ > 0) {
        std::fprintf(out, ", %s stopped before an address",
                     Count(emptyStarts_, "start", "starts").c_str());
    }
    std::fputc('\n', out);
    std::fprintf(out, "findings     %zu\n", findings_);
}

}  // namespace ar0330::simcli

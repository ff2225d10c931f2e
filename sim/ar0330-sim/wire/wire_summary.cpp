// SPDX-License-Identifier: MIT
// The wire check's summary: a line for the start-up, the frames, the other
// devices, and the count of findings.
#include "wire_check.h"

namespace ar0330::simcli {

// Writes the check's counters to `out` as four lines, labels padded to 13 columns, without
// changing any of them. The start-up line has a short form, taken only when the start-up is absent
// and was also optional; an absent one that was required still gets the full line with its counts.
void WireCheck::PrintSummary(std::FILE *out) const {
    if (startupAbsent_ && startupOptional_) {
        std::fprintf(out,
                     "start-up     %zu register writes and %zu pauses expected: not in the "
                     "capture, which began after it\n",
                     writes_.size(), pauses_);
    } else {
        std::fprintf(out,
                     "start-up     %zu register writes and %zu pauses expected: %zu in order, %zu "
                     "differ, %zu missing, %zu extra, %zu not acknowledged, %zu pauses short\n",
                     writes_.size(), pauses_, inOrder_, differ_, missing_, extra_, startupNacks_,
                     shortPauses_);
    }
    std::fprintf(out,
                 "frames       %zu bursts, %zu register writes: %zu outside the sync table, %zu "
                 "illegal values, %zu periods off, %zu not acknowledged\n",
                 bursts_, frameWrites_, outside_, illegal_, periodsOff_, frameNacks_);
    std::fprintf(out, "other        %zu transfers to other addresses", others_);
    // Added to the line begun above only when there are any, so the newline comes after it.
    if (emptyStarts_ > 0) {
        std::fprintf(out, ", %zu starts stopped before an address", emptyStarts_);
    }
    std::fputc('\n', out);
    std::fprintf(out, "findings     %zu\n", findings_);
}

}  // namespace ar0330::simcli

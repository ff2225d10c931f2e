// SPDX-License-Identifier: MIT
// --csv: a capture's frames as a table, the columns named as the camera
// run's CSV names those that mean the same; the start-ups' findings are rows
// of their own among them.
#include <sstream>

#include "ar0330_chip.h"
#include "wire_frames.h"

namespace ar0330::simcli {

std::string WireCsvText(const WireFrames &w) {
    std::ostringstream out;
    out << "frame,time_ms,frame_lines,int_time,again_code,again,dgain,findings,kinds\n";
    // A finding of the frames belongs to the last burst begun by its time.
    auto ownRow = [&w](const WireFinding &f) {
        return f.startUp || w.frames.empty() || f.ms < w.frames.front().ms;
    };
    std::size_t next = 0;  // the next finding
    auto ownRows = [&](double beforeMs) {
        for (; next < w.findings.size() && w.findings[next].ms < beforeMs; ++next) {
            const WireFinding &f = w.findings[next];
            if (ownRow(f)) {
                out << (f.startUp ? "start-up" : "capture") << ',' << f.ms << ",,,,,,1," << f.number
                    << ':' << f.kind << '\n';
            }
        }
    };
    for (std::size_t i = 0; i < w.frames.size(); ++i) {
        const WireFrame &f = w.frames[i];
        const double endMs = i + 1 < w.frames.size() ? w.frames[i + 1].ms : 1e300;
        ownRows(f.ms);
        std::size_t count = 0;
        std::string kinds;
        for (const WireFinding &finding : w.findings) {
            if (!ownRow(finding) && finding.ms >= f.ms && finding.ms < endMs) {
                ++count;
                kinds += (kinds.empty() ? "" : " ") + std::to_string(finding.number) + ':' +
                         finding.kind;
            }
        }
        out << i << ',' << f.ms << ',' << f.frameLines << ',' << f.intTime << ',' << f.againCode
            << ',' << sim::chip::AnalogGainOfCode(f.againCode) << ',' << f.dgain << ',' << count
            << ',' << kinds << '\n';
    }
    ownRows(1e300);
    return out.str();
}

}  // namespace ar0330::simcli

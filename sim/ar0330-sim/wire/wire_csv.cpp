// SPDX-License-Identifier: MIT
// --csv: a capture's frames as a table, the columns named as the camera
// run's CSV names those that mean the same.
#include <sstream>

#include "ar0330_chip.h"
#include "wire_frames.h"

namespace ar0330::simcli {

std::string WireCsvText(const WireFrames &frames) {
    std::ostringstream out;
    out << "frame,time_ms,frame_lines,int_time,again_code,again,dgain,findings\n";
    std::size_t index = 0;
    for (const WireFrame &f : frames.frames) {
        out << index++ << ',' << f.ms << ',' << f.frameLines << ',' << f.intTime << ','
            << f.againCode << ',' << sim::chip::AnalogGainOfCode(f.againCode) << ',' << f.dgain
            << ',' << f.findings << '\n';
    }
    return out.str();
}

}  // namespace ar0330::simcli

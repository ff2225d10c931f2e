// SPDX-License-Identifier: MIT
#include "frame_csv.h"

#include <sstream>

namespace ar0330::simcli {

// Builds the CSV in memory, a header line and then a row per record; the WDR flag adds the
// short-exposure columns to both, so an empty run still yields the header.
std::string CsvText(const std::vector<FrameRecord> &records, bool wdr) {
    std::ostringstream out;
    out << "frame,lux,fps,frame_lines,int_time" << (wdr ? ",short_int_time" : "")
        << ",again_code,again,dgain,brightness" << (wdr ? ",short_brightness" : "")
        << ",target,pixel_detect,writes\n";
    for (const FrameRecord &r : records) {
        out << r.frame << ',' << r.lux << ',' << r.fps << ',' << r.frameLines << ',' << r.intTime;
        // The optional fields must stand where the header puts them, or later values slip under
        // the wrong names.
        if (wdr) {
            out << ',' << r.shortIntTime;
        }
        out << ',' << r.againCode << ',' << r.again << ',' << r.dgain << ',' << r.brightness;
        if (wdr) {
            out << ',' << r.shortBrightness;
        }
        out << ',' << r.target << ',' << (r.pixelDetect ? 1 : 0) << ',' << WritesText(r.writes)
            << '\n';
    }
    return out.str();
}

}  // namespace ar0330::simcli

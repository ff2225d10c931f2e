// SPDX-License-Identifier: MIT
#include "frame_table.h"

#include <cstdio>
#include <string>

#include "ar0330_chip.h"

namespace ar0330::simcli {

// Formats the session's frames as fixed-width text: a heading, a line per frame with its register
// writes at the end, and a closing remark when exposure ran into a limit. The heading and the
// frame lines must be given the same WDR flag, as it selects between two layouts whose widths are
// matched by hand. Nothing is kept between calls, so the order of the output is up to the caller.
std::string WritesText(const std::vector<SyncTableWrite> &writes) {
    std::string text;
    char item[32];
    for (const SyncTableWrite &w : writes) {
        // An entry needs at most 24 characters and the terminator, even with eight hex and ten
        // decimal digits, so 32 bytes hold it.
        std::snprintf(item, sizeof item, "%s%04X=%u%s", text.empty() ? "" : " ", w.reg, w.value,
                      w.delay ? "(+1)" : "");
        text += item;
    }
    return text.empty() ? "-" : text;
}

void PrintFrameHeader(std::FILE *out, bool wdr) {
    if (wdr) {
        std::fprintf(out,
                     "frame      lux  lines  int long/short   again(code)  dgain  level "
                     "long/short/target  writes\n");
    } else {
        std::fprintf(out,
                     "frame      lux  lines   int   again(code)  dgain  level/target  writes\n");
    }
}

namespace {

// A scene's brightness in the table's column: whole lux from 1000 up, four
// significant digits below, so that a dim scene does not read 0.
std::string LuxColumn(double lux) {
    char text[32];
    // For example, 1234.6 reads 1235 and 12.346 reads 12.35, both right-aligned to eight places.
    std::snprintf(text, sizeof text, lux >= 1000 ? "%8.0f" : "%8.4g", lux);
    return text;
}

}  // namespace

void PrintFrame(std::FILE *out, const FrameRecord &r, bool wdr) {
    const char *mark = r.pixelDetect ? " pd" : "";
    if (wdr) {
        std::fprintf(out, "%5d %s  %5u  %6u/%-6u  %6.2fx(0x%02X)  %5u  %5.1f/%5.1f/%-3d  %s%s\n",
                     r.frame, LuxColumn(r.lux).c_str(), r.frameLines, r.intTime, r.shortIntTime,
                     r.again, r.againCode, r.dgain, r.brightness, r.shortBrightness, r.target,
                     WritesText(r.writes).c_str(), mark);
    } else {
        std::fprintf(out, "%5d %s  %5u  %5u  %6.2fx(0x%02X)  %5u  %5.1f/%-3d     %s%s\n", r.frame,
                     LuxColumn(r.lux).c_str(), r.frameLines, r.intTime, r.again, r.againCode,
                     r.dgain, r.brightness, r.target, WritesText(r.writes).c_str(), mark);
    }
}

std::string LimitNote(ExposureLimit limit, const FrameRecord &last) {
    if (limit == ExposureLimit::kNone) {
        return "";
    }
    const bool shortest = limit == ExposureLimit::kShortest;
    char text[160];
    // The text is cut at 159 characters, so longer wording needs a larger buffer.
    std::snprintf(text, sizeof text,
                  ", clipped at the %s (%u lines, %.2fx analog, %.2fx digital): too %s for the "
                  "target",
                  shortest ? "shortest exposure" : "longest exposure and highest gain",
                  last.intTime, last.again, sim::chip::DigitalGainOf(last.dgain),
                  shortest ? "bright" : "dark");
    return text;
}

}  // namespace ar0330::simcli

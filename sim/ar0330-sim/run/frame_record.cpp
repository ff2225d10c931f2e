// SPDX-License-Identifier: MIT
#include "frame_record.h"

#include <sstream>

#include "format.h"

namespace ar0330::simcli {
namespace {

// The host's writes of a frame, "REG=VALUE" each ("(+1)" behind one that
// waited a frame), "-" for none.
std::string WritesText(const std::vector<SnsRegEntry> &writes) {
    // Text that is still empty marks the first entry, which gets no leading space. A delayed write
    // of 500 to register 0x3012 gives "3012=500(+1)".
    std::string text;
    for (const SnsRegEntry &w : writes) {
        // The casts keep the low 16 bits of both words: a value of 0x12345 would show as 9029,
        // which is 0x2345.
        text += Format("%s%04X=%u%s", text.empty() ? "" : " ",
                       static_cast<std::uint16_t>(w.u32Register),
                       static_cast<std::uint16_t>(w.u32Value), w.u8FrameDelay ? "(+1)" : "");
    }
    return text.empty() ? "-" : text;
}

}  // namespace

// The headings are fixed text spaced to fit the field widths in PrintFrame, so a change to either
// layout has to be made in both.
void PrintFrameHeader(std::FILE *out, bool wdr) {
    std::fputs(wdr ? "frame      lux  lines  int long/short   again(code)  dgain  level "
                     "long/short/target  writes\n"
                   : "frame      lux  lines   int   again(code)  dgain  level/target  writes\n",
               out);
}

void PrintFrame(std::FILE *out, const FrameRecord &r, bool wdr) {
    // The scene's brightness: whole lux from 1000 up, four significant
    // digits below, so that a dim scene does not read 0.
    const std::string lux = Format(r.lux >= 1000 ? "%8.0f" : "%8.4g", r.lux);
    const char *mark = r.pixelDetect ? " pd" : "";
    if (wdr) {
        // The short integration time is left-aligned in its field, so that the slash touches both
        // numbers while the columns after it keep their place.
        std::fprintf(out, "%5d %s  %5u  %6u/%-6u  %6.2fx(0x%02X)  %5u  %5.1f/%5.1f/%-3d  %s%s\n",
                     r.frame, lux.c_str(), r.frameLines, r.intTime, r.shortIntTime, r.again,
                     r.againCode, r.dgain, r.brightness, r.shortBrightness, r.target,
                     WritesText(r.writes).c_str(), mark);
    } else {
        std::fprintf(out, "%5d %s  %5u  %5u  %6.2fx(0x%02X)  %5u  %5.1f/%-3d     %s%s\n", r.frame,
                     lux.c_str(), r.frameLines, r.intTime, r.again, r.againCode, r.dgain,
                     r.brightness, r.target, WritesText(r.writes).c_str(), mark);
    }
}

// The note opens with a comma because it continues a line already begun; with no limit it is empty
// and can be appended without a test.
std::string LimitNote(ExposureLimit limit, const FrameRecord &last) {
    if (limit == ExposureLimit::kNone) {
        return "";
    }
    const bool shortest = limit == ExposureLimit::kShortest;
    // A limit other than kNone and kShortest is worded as the longest exposure with the highest
    // gain. The figures are those of the last frame, with the digital gain register turned into a
    // factor first.
    return Format(
        ", clipped at the %s (%u lines, %.2fx analog, %.2fx digital): too %s for the "
        "target",
        shortest ? "shortest exposure" : "longest exposure and highest gain", last.intTime,
        last.again, sim::chip::DigitalGainOf(last.dgain), shortest ? "bright" : "dark");
}

// Numbers go out with the stream's default six significant digits, so 1234567 lux is written as
// 1.23457e+06. The wdr flag must steer header and rows alike to keep the columns lined up.
std::string CsvText(const std::vector<FrameRecord> &records, bool wdr) {
    std::ostringstream out;
    out << "frame,lux,fps,frame_lines,int_time" << (wdr ? ",short_int_time" : "")
        << ",again_code,again,dgain,brightness" << (wdr ? ",short_brightness" : "")
        << ",target,pixel_detect,writes\n";
    for (const FrameRecord &r : records) {
        out << r.frame << ',' << r.lux << ',' << r.fps << ',' << r.frameLines << ',' << r.intTime;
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

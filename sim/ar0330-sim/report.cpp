#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ar0330::simcli {

namespace {

std::string Writes(const std::vector<RegisterWrite> &writes) {
    std::string text;
    char item[32];
    for (const RegisterWrite &w : writes) {
        std::snprintf(item, sizeof item, "%s%04X=%u%s", text.empty() ? "" : " ", w.reg, w.value,
                      w.delay ? "(+1)" : "");
        text += item;
    }
    return text.empty() ? "-" : text;
}

bool Fail(const std::string &path, std::string &error) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
}

}  // namespace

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

void PrintFrame(std::FILE *out, const FrameRecord &r, bool wdr) {
    const char *mark = r.pixelDetect ? " pd" : "";
    if (wdr) {
        std::fprintf(out, "%5d %8.0f  %5u  %6u/%-6u  %6.2fx(0x%02X)  %5u  %5.1f/%5.1f/%-3d  %s%s\n",
                     r.frame, r.lux, r.frameLines, r.intTime, r.shortIntTime, r.again, r.againCode,
                     r.dgain, r.brightness, r.shortBrightness, r.target, Writes(r.writes).c_str(),
                     mark);
    } else {
        std::fprintf(out, "%5d %8.0f  %5u  %5u  %6.2fx(0x%02X)  %5u  %5.1f/%-3d     %s%s\n",
                     r.frame, r.lux, r.frameLines, r.intTime, r.again, r.againCode, r.dgain,
                     r.brightness, r.target, Writes(r.writes).c_str(), mark);
    }
}

bool WriteCsv(const std::string &path, const std::vector<FrameRecord> &records, bool wdr,
              std::string &error) {
    std::ofstream out(path);
    if (!out) {
        return Fail(path, error);
    }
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
        out << ',' << r.target << ',' << (r.pixelDetect ? 1 : 0) << ',' << Writes(r.writes) << '\n';
    }
    out.close();
    if (!out) {
        return Fail(path, error);
    }
    return true;
}

// Three traces over the frames, each scaled to its own range: brightness
// against the target, integration time, and total gain on a log scale.
bool WritePlot(const std::string &path, const std::vector<FrameRecord> &records,
               const std::string &title, std::string &error) {
    constexpr double kWidth = 720, kHeight = 360, kLeft = 50, kRight = 20, kTop = 40, kBottom = 40;
    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    const double n = std::max<double>(1, static_cast<double>(records.size()) - 1);

    double maxInt = 1;
    double maxGainLog = 1.0;  // at least 1x to 2x, so rounding steps stay small
    for (const FrameRecord &r : records) {
        maxInt = std::max<double>(maxInt, r.intTime);
        maxGainLog = std::max(maxGainLog, std::log2(r.again * r.dgain / 128.0));
    }
    auto x = [&](std::size_t i) { return kLeft + plotW * i / n; };
    auto trace = [&](auto value) {
        std::ostringstream points;
        for (std::size_t i = 0; i < records.size(); ++i) {
            points << (i ? " " : "") << x(i) << ',' << kTop + plotH * (1.0 - value(records[i]));
        }
        return points.str();
    };

    std::ofstream out(path);
    if (!out) {
        return Fail(path, error);
    }
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kLeft << "\" y=\"20\" font-size=\"14\">" << title << "</text>\n"
        << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << plotW << "\" height=\""
        << plotH << "\" fill=\"none\" stroke=\"#888\"/>\n";
    if (!records.empty()) {
        const double targetY = kTop + plotH * (1.0 - records.front().target / 255.0);
        out << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + plotW << "\" y1=\"" << targetY
            << "\" y2=\"" << targetY << "\" stroke=\"#2a2\" stroke-dasharray=\"4 3\"/>\n";
    }
    out << "<polyline fill=\"none\" stroke=\"#d33\" stroke-width=\"2\" points=\""
        << trace([](const FrameRecord &r) { return r.brightness / 255.0; }) << "\"/>\n"
        << "<polyline fill=\"none\" stroke=\"#36c\" stroke-width=\"1.5\" points=\""
        << trace([&](const FrameRecord &r) { return r.intTime / maxInt; }) << "\"/>\n"
        << "<polyline fill=\"none\" stroke=\"#e90\" stroke-width=\"1.5\" points=\""
        << trace([&](const FrameRecord &r) {
               return std::max(0.0, std::log2(r.again * r.dgain / 128.0)) / maxGainLog;
           })
        << "\"/>\n";
    const double legendY = kHeight - 14;
    out << "<text x=\"" << kLeft << "\" y=\"" << legendY
        << "\" fill=\"#d33\">brightness (0-255)</text>\n"
        << "<text x=\"" << kLeft + 150 << "\" y=\"" << legendY << "\" fill=\"#2a2\">target</text>\n"
        << "<text x=\"" << kLeft + 220 << "\" y=\"" << legendY
        << "\" fill=\"#36c\">integration time (max " << maxInt << " lines)</text>\n"
        << "<text x=\"" << kLeft + 460 << "\" y=\"" << legendY
        << "\" fill=\"#e90\">total gain (log, max " << std::exp2(maxGainLog) << "x)</text>\n"
        << "<text x=\"" << kLeft << "\" y=\"" << kTop + plotH + 14 << "\">frame 0</text>\n"
        << "<text x=\"" << kLeft + plotW - 60 << "\" y=\"" << kTop + plotH + 14 << "\">frame "
        << records.size() - (records.empty() ? 0 : 1) << "</text>\n"
        << "</svg>\n";
    out.close();
    if (!out) {
        return Fail(path, error);
    }
    return true;
}

}  // namespace ar0330::simcli

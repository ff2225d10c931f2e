// SPDX-License-Identifier: MIT
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "decimal.h"

namespace ar0330::simcli {

double NiceStep(double range, int ticks) {
    const double raw = std::max(range, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            return m * power;
        }
    }
    return 10.0 * power;
}

std::string TickLabel(double value, const char *suffix) {
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.12g", value);
    return sim::ShownNumber(std::strtod(rounded, nullptr)) + suffix;
}

namespace {

std::string N(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Dash(const char *dash) {
    return dash != nullptr && *dash != '\0' ? std::string(" stroke-dasharray=\"") + dash + "\""
                                            : std::string();
}

}  // namespace

Svg::Svg(double width, double height)
    : width_(width),
      text_(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
          N(width) + "\" height=\"" + N(height) + "\" viewBox=\"0 0 " + N(width) + " " + N(height) +
          "\" font-family=\"sans-serif\" font-size=\"12\">\n"
          "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n") {}

namespace {

// The width a line of sans-serif text takes at most: digits, the widest of
// its common characters, are 0.64 of the font size.
double TextWidth(const std::string &text, double size) {
    return 0.64 * size * static_cast<double>(text.size());
}

}  // namespace

void Svg::Title(const std::string &text) {
    constexpr double kMargin = 16;
    constexpr int kSize = 15;
    const double room = width_ - 2 * kMargin;
    auto line = [&](double y, const std::string &part, double size) {
        text_ += "<text class=\"title\" x=\"" + N(kMargin) + "\" y=\"" + N(y) +
                 "\" fill=\"#000\" text-anchor=\"start\" font-size=\"" + N(size) + "\">" +
                 Escape(part) + "</text>\n";
    };
    if (TextWidth(text, kSize) <= room) {
        line(24, text, kSize);
        return;
    }
    // Two lines, broken after the comma nearest the middle, the font made
    // smaller where the longer still does not fit.
    std::size_t cut = std::string::npos;
    for (std::size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at + 1)) {
        const auto off = [&](std::size_t c) {
            return c > text.size() / 2 ? c - text.size() / 2 : text.size() / 2 - c;
        };
        if (cut == std::string::npos || off(at) < off(cut)) {
            cut = at;
        }
    }
    if (cut == std::string::npos) {
        line(24, text, std::min<double>(kSize, room / TextWidth(text, 1)));
        return;
    }
    const std::string first = text.substr(0, cut + 1);
    const std::string second = text.substr(cut + 2);
    const double size =
        std::min<double>(kSize, room / TextWidth(first.size() > second.size() ? first : second, 1));
    line(20, first, size);
    line(20 + 1.2 * size, second, size);
}

void Svg::Frame(const Area &a) {
    text_ += "<rect x=\"" + N(a.left) + "\" y=\"" + N(a.top) + "\" width=\"" + N(a.width) +
             "\" height=\"" + N(a.height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
}

void Svg::GridLine(double x1, double y1, double x2, double y2, bool major) {
    Line(x1, y1, x2, y2, major ? "#ddd" : "#f0f0f0", 1);
}

void Svg::XTick(const Area &a, double x, const std::string &label) {
    const double bottom = a.top + a.height;
    Line(x, bottom, x, bottom + 5, "#444", 1);
    Text(x, bottom + 18, label, "#000", "middle");
}

void Svg::YTick(const Area &a, double y, const std::string &label) {
    Line(a.left - 5, y, a.left, y, "#444", 1);
    Text(a.left - 8, y + 4, label, "#000", "end");
}

void Svg::XLabel(const Area &a, const std::string &text) {
    Text(a.left + a.width / 2, a.top + a.height + 38, text, "#000", "middle");
}

void Svg::YLabel(const Area &a, const std::string &text) {
    const double x = a.left - 48;
    const double y = a.top + a.height / 2;
    text_ += "<text x=\"" + N(x) + "\" y=\"" + N(y) +
             "\" text-anchor=\"middle\" transform=\"rotate(-90 " + N(x) + " " + N(y) + ")\">" +
             Escape(text) + "</text>\n";
}

void Svg::Text(double x, double y, const std::string &text, const char *colour, const char *anchor,
               int size) {
    text_ += "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\" fill=\"" + colour + "\" text-anchor=\"" +
             anchor + "\"" +
             (size != 12 ? " font-size=\"" + std::to_string(size) + "\"" : std::string()) + ">" +
             Escape(text) + "</text>\n";
}

void Svg::Line(double x1, double y1, double x2, double y2, const char *colour, double width,
               const char *dash) {
    text_ += "<line x1=\"" + N(x1) + "\" y1=\"" + N(y1) + "\" x2=\"" + N(x2) + "\" y2=\"" + N(y2) +
             "\" stroke=\"" + colour + "\" stroke-width=\"" + N(width) + "\"" + Dash(dash) + "/>\n";
}

void Svg::Path(const char *cls, const std::vector<std::pair<double, double>> &points,
               const char *colour, double width, const char *dash, const char *name) {
    std::string d;
    for (std::size_t i = 0; i < points.size(); ++i) {
        d += (i ? " L" : "M") + N(points[i].first) + " " + N(points[i].second);
    }
    const std::string named = *name != '\0' ? " data-name=\"" + Escape(name) + "\"" : std::string();
    text_ += std::string("<path class=\"") + cls + "\"" + named + " d=\"" + d +
             "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + N(width) +
             "\" stroke-linejoin=\"round\"" + Dash(dash) + "/>\n";
}

void Svg::LegendEntry(double x, double y, const char *colour, const char *dash,
                      const std::string &label, double width) {
    Line(x, y - 4, x + 24, y - 4, colour, width, dash);
    Text(x + 30, y, label);
}

std::string Svg::Finish() {
    return text_ + "</svg>\n";
}

}  // namespace ar0330::simcli

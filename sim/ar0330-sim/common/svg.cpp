// SPDX-License-Identifier: MIT
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "decimal.h"

namespace ar0330::simcli {

// Builds an SVG document as one growing string: the constructor writes the root element and a
// white background, each drawing call appends its elements, and Finish returns the text with the
// closing tag. Later elements are painted over earlier ones, so a grid has to be drawn before the
// curves it lies under. Scale turns values into coordinates, which grow downwards in y. Labels,
// titles and path names are escaped; colours, dashes, anchors and classes go in as given and must
// already be valid attribute text.
double NiceStep(double range, int ticks) {
    // The floor keeps log10 finite for a zero or negative range; `ticks` must be positive.
    const double raw = std::max(range, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // The first multiple not below the raw step wins: range 100 with 8 ticks gives raw 12.5 and
    // power 10, so 20. With raw 70 even 50 is too small, and the step is 100.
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

// Upwards, the fraction is flipped because y grows downwards: start 62, length 100, inset 6 and
// range 0 to 10 put value 10 at 68 and value 0 at 156.
double Scale::operator()(double value) const {
    const auto at = [this](double v) { return log ? std::log10(v) : v; };
    // An empty range is taken as one unit (a decade) upwards.
    const double bottom = at(low), top = at(high) > bottom ? at(high) : bottom + 1;
    // Zero and negative values have no logarithm, so they are raised to 1e-9 first. `low` gets no
    // such floor and must be positive on a logarithmic scale.
    const double v = at(log ? std::max(value, 1e-9) : value);
    const double f = std::clamp((v - bottom) / (top - bottom), 0.0, 1.0);
    return start + inset + (length - 2 * inset) * (up ? 1.0 - f : f);
}

namespace {

std::string N(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The two tables run in parallel: a character's position in kSpecial picks its entity. Other bytes
// pass through unchanged, so UTF-8 sequences stay whole.
std::string Escape(const std::string &text) {
    constexpr std::string_view kSpecial = "&<>\"";
    constexpr const char *kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;"};
    std::string out;
    for (char c : text) {
        const std::size_t e = kSpecial.find(c);
        out += e != std::string_view::npos ? kEntities[e] : std::string(1, c);
    }
    return out;
}

// The leading space lets the result follow another attribute directly; an empty `dash` means a
// solid line.
std::string Dash(const char *dash) {
    return *dash != '\0' ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string();
}

// The width a line of sans-serif text takes at most: digits, the widest of
// its common characters, are 0.64 of the font size.
double TextWidth(std::size_t characters, double size) {
    return 0.64 * size * static_cast<double>(characters);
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

void Svg::Title(const std::string &text) {
    constexpr double kMargin = 16, kSize = 15;
    const double room = width_ - 2 * kMargin;
    // Too long for one line: two, broken after the comma nearest the middle.
    // On a tie, the earlier comma.
    const std::size_t half = text.size() / 2;
    // Both searches include the position `half` itself, so a comma exactly there is found by both
    // and either choice gives the same cut.
    const std::size_t before = text.rfind(", ", half), after = text.find(", ", half);
    const std::size_t cut =
        before == std::string::npos || (after != std::string::npos && after - half < half - before)
            ? after
            : before;
    std::vector<std::string> lines = {text};
    if (TextWidth(text.size(), kSize) > room && cut != std::string::npos) {
        // The comma stays on the first line and the space after it is dropped, hence 1 and 2.
        // Without any comma the title stays on one line and only shrinks.
        lines = {text.substr(0, cut + 1), text.substr(cut + 2)};
    }
    // The font made smaller where the longer line still does not fit.
    const double size =
        std::min(kSize, room / TextWidth(std::max(lines.front().size(), lines.back().size()), 1));
    // At size 15 two lines have baselines 20 and 38; a single line sits at 24.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = lines.size() == 1 ? 24 : 20 + 1.2 * size * static_cast<double>(i);
        text_ += "<text class=\"title\" x=\"" + N(kMargin) + "\" y=\"" + N(y) +
                 "\" fill=\"#000\" text-anchor=\"start\" font-size=\"" + N(size) + "\">" +
                 Escape(lines[i]) + "</text>\n";
    }
}

void Svg::Frame(const Area &a) {
    text_ += "<rect x=\"" + N(a.left) + "\" y=\"" + N(a.top) + "\" width=\"" + N(a.width) +
             "\" height=\"" + N(a.height) + "\" fill=\"none\" stroke=\"#444\"/>\n";
}

void Svg::XGrid(const Area &a, double x, bool major) {
    Line(x, a.top, x, a.top + a.height, major ? "#ddd" : "#f0f0f0", 1);
}

void Svg::YGrid(const Area &a, double y, bool major) {
    Line(a.left, y, a.left + a.width, y, major ? "#ddd" : "#f0f0f0", 1);
}

void Svg::XTick(const Area &a, double x, const std::string &label) {
    const double bottom = a.top + a.height;
    Line(x, bottom, x, bottom + 5, "#444", 1);
    Text(x, bottom + 18, label, "#000", "middle");
}

void Svg::YTick(const Area &a, double y, const std::string &label) {
    Line(a.left - 5, y, a.left, y, "#444", 1);
    // The baseline is set 4 below the tick so that the 12-unit text looks centred on it.
    Text(a.left - 8, y + 4, label, "#000", "end");
}

void Svg::XLabel(const Area &a, const std::string &text) {
    Text(a.left + a.width / 2, a.top + a.height + 38, text, "#000", "middle");
}

// Rotated about its own anchor point, the text stays centred on the area's height.
void Svg::YLabel(const Area &a, const std::string &text) {
    const double x = a.left - 48;
    const double y = a.top + a.height / 2;
    text_ += "<text x=\"" + N(x) + "\" y=\"" + N(y) +
             "\" text-anchor=\"middle\" transform=\"rotate(-90 " + N(x) + " " + N(y) + ")\">" +
             Escape(text) + "</text>\n";
}

// Size 12 is inherited from the root element, so it is left out here; the two numbers must change
// together.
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

// The first point moves and the rest draw lines: (1, 2), (3, 4) becomes "M1.00 2.00 L3.00 4.00".
// Without points the element is still written, with an empty `d`.
void Svg::Path(const char *cls, const Points &points, const char *colour, double width,
               const char *dash, const std::string &name) {
    std::string d;
    for (const auto &[x, y] : points) {
        d += (d.empty() ? "M" : " L") + N(x) + " " + N(y);
    }
    const std::string named = name.empty() ? "" : " data-name=\"" + Escape(name) + "\"";
    text_ += std::string("<path class=\"") + cls + "\"" + named + " d=\"" + d +
             "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + N(width) +
             "\" stroke-linejoin=\"round\"" + Dash(dash) + "/>\n";
}

// `y` is the label's baseline; the sample line is raised 4 to run through the middle of the
// letters.
void Svg::LegendEntry(double x, double y, const char *colour, const char *dash,
                      const std::string &label, double width) {
    Line(x, y - 4, x + 24, y - 4, colour, width, dash);
    Text(x + 30, y, label);
}

// The stored text is not closed itself, so more can be drawn afterwards and Finish called again.
std::string Svg::Finish() {
    return text_ + "</svg>\n";
}

}  // namespace ar0330::simcli

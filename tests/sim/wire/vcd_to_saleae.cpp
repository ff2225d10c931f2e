// SPDX-License-Identifier: MIT
// vcd_to_saleae IN.vcd OUT [OPTION...]
//
// Writes the SCL and SDA of a Value Change Dump (shape_bus's, or ar0330-sim
// --vcd's) as a Saleae analyser exports its digital channels: a header
// "Time [s],NAME,..." then a row at the start and at every change of any
// channel, the time in seconds and 0 or 1 a channel.
//
//   --columns LIST  the channels' columns, "," apart: "SCL:NAME" carries SCL,
//                   "SDA:NAME" SDA, any other NAME a channel that toggles
//                   every --toggle seconds ("SCL:Channel 0,SDA:Channel 1")
//   --toggle S      (0.001)
//   --start S       the first row's time, negative as before a trigger (0)
//   --from S        the capture begins at this time of IN: the first row is
//                   the levels then (IN's first time)
//   --to S          the capture ends at this time of IN (IN's last time)
//   --decimals N    of each time (9)
//   --spaces        a space after each comma, as some versions write
//   --crlf          CR LF line ends
//   --vcd           OUT the same window as a dump in IN's time unit instead:
//                   its first time --from, its last --to
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string &why) {
    std::fprintf(stderr, "vcd_to_saleae: %s\n", why.c_str());
    std::exit(2);
}

struct Change {
    std::int64_t t;  // IN's units
    int line;        // 0 SCL, 1 SDA
    int level;
};

struct Dump {
    std::string timescale;
    std::int64_t unitPs = 0;
    std::int64_t last = 0;
    std::vector<Change> changes;
};

Dump Read(const char *path) {
    std::ifstream in(path);
    if (!in) {
        Fail(std::string("cannot read ") + path);
    }
    Dump d;
    std::map<std::string, int> lines;  // code -> 0 SCL, 1 SDA
    std::int64_t now = 0;
    std::string word;
    while (in >> word) {
        if (word == "$timescale") {
            std::string number, unit;
            in >> number >> unit;
            const std::map<std::string, double> units = {{"s", 1e12}, {"ms", 1e9}, {"us", 1e6},
                                                         {"ns", 1e3}, {"ps", 1},   {"fs", 1e-3}};
            if (units.count(unit) == 0) {
                Fail("unknown timescale " + unit);
            }
            d.timescale = number + " " + unit;
            d.unitPs = std::llround(std::stod(number) * units.at(unit));
        } else if (word == "$var") {
            std::string type, width, code, name;
            in >> type >> width >> code >> name;
            if (name == "SCL" || name == "SDA") {
                lines[code] = name == "SCL" ? 0 : 1;
            }
        } else if (word[0] == '#') {
            now = std::stoll(word.substr(1));
            d.last = now;
        } else if ((word[0] == '0' || word[0] == '1') && lines.count(word.substr(1)) != 0) {
            d.changes.push_back({now, lines[word.substr(1)], word[0] - '0'});
        }
    }
    if (d.unitPs <= 0) {
        Fail("no timescale of a picosecond or more");
    }
    return d;
}

// Picoseconds as seconds with `decimals` decimals, rounded.
std::string Seconds(std::int64_t ps, int decimals) {
    std::int64_t scale = 1;
    for (int k = decimals; k < 12; ++k) {
        scale *= 10;
    }
    const bool negative = ps < 0;
    std::int64_t units = (std::llabs(ps) + scale / 2) / scale;
    std::int64_t one = 1;
    for (int k = 0; k < decimals; ++k) {
        one *= 10;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", negative && units != 0 ? "-" : "",
                  static_cast<long long>(units / one), decimals,
                  static_cast<long long>(units % one));
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        Fail("usage: vcd_to_saleae IN.vcd OUT [OPTION...]");
    }
    std::string columnList = "SCL:Channel 0,SDA:Channel 1";
    double toggle = 1e-3, start = 0, from = -1, to = -1;
    int decimals = 9;
    bool spaces = false, crlf = false, vcd = false;
    for (int i = 3; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--spaces" || name == "--crlf" || name == "--vcd") {
            (name == "--spaces" ? spaces : name == "--crlf" ? crlf : vcd) = true;
            continue;
        }
        if (i + 1 >= argc) {
            Fail(name + " needs a value");
        }
        const std::string value = argv[++i];
        if (name == "--columns") {
            columnList = value;
        } else if (name == "--decimals") {
            decimals = std::atoi(value.c_str());
        } else {
            double &v = name == "--toggle"  ? toggle
                        : name == "--start" ? start
                        : name == "--from"  ? from
                        : name == "--to"    ? to
                                            : (Fail("unknown option " + name), toggle);
            v = std::atof(value.c_str());
        }
    }
    const Dump d = Read(argv[1]);
    const std::int64_t first =
        from < 0 ? 0 : static_cast<std::int64_t>(std::ceil(from * 1e12 / d.unitPs));
    const std::int64_t last =
        to < 0 ? d.last : static_cast<std::int64_t>(std::floor(to * 1e12 / d.unitPs));

    // The columns: -1 SCL, -2 SDA, else the half period of a toggling one.
    std::vector<std::pair<std::string, int>> columns;
    for (std::size_t at = 0; at <= columnList.size();) {
        std::size_t comma = columnList.find(',', at);
        comma = comma == std::string::npos ? columnList.size() : comma;
        const std::string c = columnList.substr(at, comma - at);
        if (c.rfind("SCL:", 0) == 0 || c.rfind("SDA:", 0) == 0) {
            columns.emplace_back(c.substr(4), c[1] == 'C' ? -1 : -2);
        } else {
            columns.emplace_back(c, static_cast<int>(columns.size()));
        }
        at = comma + 1;
    }

    std::FILE *out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        Fail(std::string("cannot write ") + argv[2]);
    }
    const char *end = crlf ? "\r\n" : "\n";
    const char *comma = spaces ? ", " : ",";
    int level[2] = {1, 1};
    std::size_t next = 0;
    for (; next < d.changes.size() && d.changes[next].t <= first; ++next) {
        level[d.changes[next].line] = d.changes[next].level;
    }
    if (vcd) {
        std::fprintf(out,
                     "$timescale %s $end\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
                     "$var wire 1 \" SDA $end\n$upscope $end\n$enddefinitions $end\n"
                     "#%lld\n%d!\n%d\"\n",
                     d.timescale.c_str(), static_cast<long long>(first), level[0], level[1]);
        for (; next < d.changes.size() && d.changes[next].t <= last; ++next) {
            const Change &c = d.changes[next];
            std::fprintf(out, "#%lld\n%d%s\n", static_cast<long long>(c.t), c.level,
                         c.line == 0 ? "!" : "\"");
        }
        std::fprintf(out, "#%lld\n", static_cast<long long>(last));
        return std::fclose(out) == 0 ? 0 : 2;
    }

    const std::int64_t startPs = std::llround(start * 1e12);
    const auto togglePs = std::llround(toggle * 1e12);
    std::fprintf(out, "Time [s]");
    for (const auto &c : columns) {
        std::fprintf(out, "%s%s", comma, c.first.c_str());
    }
    std::fputs(end, out);
    // A row at `ps` since the first with the levels then.
    auto row = [&](std::int64_t ps) {
        std::fputs(Seconds(startPs + ps, decimals).c_str(), out);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int role = columns[k].second;
            const int v = role == -1   ? level[0]
                          : role == -2 ? level[1]
                                       : static_cast<int>((ps / togglePs + role) % 2);
            std::fprintf(out, "%s%d", comma, v);
        }
        std::fputs(end, out);
    };
    const bool extra =
        std::any_of(columns.begin(), columns.end(), [](const auto &c) { return c.second >= 0; });
    row(0);
    std::int64_t nextToggle = extra ? togglePs : -1;
    for (; next < d.changes.size() && d.changes[next].t <= last;) {
        const std::int64_t t = d.changes[next].t;
        const std::int64_t ps = (t - first) * d.unitPs;
        for (; nextToggle > 0 && nextToggle < ps; nextToggle += togglePs) {
            row(nextToggle);
        }
        for (; next < d.changes.size() && d.changes[next].t == t; ++next) {
            level[d.changes[next].line] = d.changes[next].level;
        }
        if (nextToggle == ps) {
            nextToggle += togglePs;
        }
        row(ps);
    }
    return std::fclose(out) == 0 ? 0 : 2;
}

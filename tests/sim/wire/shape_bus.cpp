// SPDX-License-Identifier: MIT
// shape_bus IN.vcd OUT.vcd [OPTION...]
//
// Lays the transfers of a bus capture out again as a real bus and a real
// logic analyser would: IN is a Value Change Dump of SCL and SDA with clean
// edges (ar0330-sim --vcd); OUT has the same transfers, each begun no earlier
// than in IN and with at least the idle time IN left after the transfer
// before, so that pauses and frame periods hold, but clocked by a controller:
//
//   --bus HZ       SCL clock (not rounded to the analyser's grid; 100000)
//   --low F        part of each SCL period that SCL is low (0.5)
//   --hold NS      SDA changes this long after SCL falls (300)
//   --jitter NS    every edge moved by up to this much, either way (0)
//   --byte-gap NS  SCL held low this much longer after each ACK (0)
//   --stretch NS   the addressed device holds SCL low this much longer
//                  before each ACK clock: clock stretching (0)
//   --others       in every gap of 3 ms or more, another device (0x50) read
//                  with a repeated start: one byte written, two read
//   --rate HZ      the analyser's sample rate: each edge lands on the first
//                  sample at or after it; the dump's time unit is one sample
//   --unit S       the dump's time unit instead, in seconds (1e-9: a dump in
//                  nanoseconds of edges on the analyser's coarser grid)
//   --from S, --to S
//                  the analyser records from S to S seconds of the bus
//                  (from 0 to the end): a capture cut at either end, its
//                  times counted from its start
//   --refuse N:B   transfer N of IN (from 0) not acknowledged at its byte B
//                  (0 the address), where the master stops
//   --flip N       transfer N of IN with every bit of its last two bytes
//                  inverted
//   --seed N       of the jitter (1)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    double bus = 100e3;
    double low = 0.5;
    double hold = 300;
    double jitter = 0;
    double byteGap = 0;
    double stretch = 0;
    bool others = false;
    double rate = 10e6;
    double unit = 0;  // 0: a sample
    double from = 0;
    double to = 1e9;
    long refused = -1;
    std::size_t refusedByte = 0;
    long flipped = -1;
    unsigned seed = 1;
};

struct Transfer {
    double start;
    double stop;
    std::vector<std::pair<unsigned, int>> bytes;  // value, acknowledge bit
};

[[noreturn]] void Fail(const std::string &why) {
    std::fprintf(stderr, "shape_bus: %s\n", why.c_str());
    std::exit(2);
}

// The transfers of a clean dump.
std::vector<Transfer> ReadTransfers(const char *path) {
    std::ifstream in(path);
    if (!in) {
        Fail(std::string("cannot read ") + path);
    }
    std::map<std::string, std::string> names;  // code -> wire
    double unit = 0;
    double now = 0;
    int scl = 1, sda = 1;
    bool open = false;
    double start = 0;
    std::vector<int> bits;
    std::vector<Transfer> transfers;
    std::string word;
    while (in >> word) {
        if (word == "$timescale") {
            std::string number, scale;
            in >> number >> scale;
            const std::map<std::string, double> units = {
                {"s", 1}, {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}};
            if (units.count(scale) == 0) {
                Fail("unknown timescale " + scale);
            }
            unit = std::stod(number) * units.at(scale);
        } else if (word == "$var") {
            std::string type, width, code, name;
            in >> type >> width >> code >> name;
            names[code] = name;
        } else if (word[0] == '#') {
            now = std::stod(word.substr(1)) * unit;
        } else if ((word[0] == '0' || word[0] == '1') && names.count(word.substr(1)) != 0) {
            const int level = word[0] - '0';
            if (names[word.substr(1)] == "SCL") {
                if (level == 1 && scl == 0 && open) {
                    bits.push_back(sda);
                }
                scl = level;
                continue;
            }
            if (scl == 1 && sda == 1 && level == 0) {  // start
                open = true;
                start = now;
                bits.clear();
            } else if (scl == 1 && sda == 0 && level == 1 && open) {  // stop
                Transfer t{start, now, {}};
                for (std::size_t k = 0; k + 9 <= bits.size(); k += 9) {
                    unsigned value = 0;
                    for (std::size_t b = 0; b < 8; ++b) {
                        value = value << 1 | static_cast<unsigned>(bits[k + b]);
                    }
                    t.bytes.emplace_back(value, bits[k + 8]);
                }
                transfers.push_back(t);
                open = false;
            }
            sda = level;
        }
    }
    return transfers;
}

class Bus {
  public:
    explicit Bus(const Options &o)
        : o_(o),
          low_(o.low / o.bus),
          high_((1 - o.low) / o.bus),
          hold_(o.hold * 1e-9),
          random_(o.seed) {}

    double Transfer(double t, const std::vector<std::pair<unsigned, int>> &bytes) {
        double fall = Start(t);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            fall = Byte(fall, bytes[n].first, bytes[n].second, n == 0);
        }
        return Stop(fall);
    }
    double OtherRead(double t) {
        double fall = Start(t);
        fall = Byte(fall, 0x50 << 1, 0, true);
        fall = Byte(fall, 0x00, 0, false);
        fall = Start(BitHigh(fall));  // the repeated start
        fall = Byte(fall, 0x50 << 1 | 1, 0, true);
        fall = Byte(fall, 0x12, 0, false);
        fall = Byte(fall, 0x34, 1, false);  // the master ends the read
        return Stop(fall);
    }

    struct Edge {
        double t;
        int line;  // 0 SCL, 1 SDA
        int level;
    };
    std::vector<Edge> &Edges() { return edges_; }

  private:
    double Jitter(double t, double most = -1) {
        double j = o_.jitter * 1e-9;
        if (most >= 0) {
            j = std::min(j, most);
        }
        return j > 0 ? t + std::uniform_real_distribution<double>(-j, j)(random_) : t;
    }
    // Each line's edges in order, each at least `after` past the last.
    double Put(double t, int line, int level, double after = 0) {
        t = std::max({t, last_[line] + 1e-9, after});
        last_[line] = t;
        edges_.push_back({t, line, level});
        return t;
    }
    // SDA falls while SCL is high, then SCL falls: SCL low from the return.
    double Start(double t) {
        const double sda = Put(Jitter(t), 1, 0);
        return Put(Jitter(sda + high_), 0, 0, sda + 1e-9);
    }
    // From SCL falling at `fall`: SDA set, SCL high, SCL falls again.
    double Bit(double fall, int level, double extra = 0) {
        double rise = Jitter(fall + low_ + extra);
        const double sda = std::min(Jitter(fall + hold_, hold_ / 2), rise - 1e-9);
        Put(sda, 1, level, fall + 1e-9);
        rise = Put(rise, 0, 1, sda + 1e-9);
        return Put(Jitter(rise + high_), 0, 0, rise + 1e-9);
    }
    double Byte(double fall, unsigned value, int ack, bool first) {
        for (int k = 7; k >= 0; --k) {
            fall = Bit(fall, value >> k & 1, k == 7 && !first ? o_.byteGap * 1e-9 : 0);
        }
        return Bit(fall, ack, o_.stretch * 1e-9);
    }
    // SDA released while SCL is low, SCL rises: the time SCL has been high.
    double BitHigh(double fall) {
        const double rise = Jitter(fall + low_);
        const double sda = std::min(Jitter(fall + hold_, hold_ / 2), rise - 1e-9);
        Put(sda, 1, 1, fall + 1e-9);
        return Put(rise, 0, 1, sda + 1e-9) + high_;
    }
    // SDA low while SCL is low, SCL rises, then SDA: the stop's time.
    double Stop(double fall) {
        double rise = Jitter(fall + low_);
        const double sda = std::min(Jitter(fall + hold_, hold_ / 2), rise - 1e-9);
        Put(sda, 1, 0, fall + 1e-9);
        rise = Put(rise, 0, 1, sda + 1e-9);
        return Put(Jitter(rise + high_), 1, 1, rise + 1e-9);
    }

    const Options &o_;
    double low_, high_, hold_;
    std::mt19937_64 random_;
    double last_[2] = {0, 0};
    std::vector<Edge> edges_;
};

std::string Timescale(double rate) {
    const double ns = 1e9 / rate;
    char text[48];
    if (std::fabs(ns - std::round(ns)) < 1e-9) {
        std::snprintf(text, sizeof text, "%.0f ns", std::round(ns));
    } else {
        std::snprintf(text, sizeof text, "%.0f fs", std::round(1e15 / rate));
    }
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        Fail("usage: shape_bus IN.vcd OUT.vcd [OPTION...]");
    }
    Options o;
    for (int i = 3; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--others") {
            o.others = true;
            continue;
        }
        if (i + 1 >= argc) {
            Fail(name + " needs a value");
        }
        if (name == "--refuse") {
            const std::string at = argv[++i];
            o.refused = std::atol(at.c_str());
            o.refusedByte =
                static_cast<std::size_t>(std::atol(at.substr(at.find(':') + 1).c_str()));
            continue;
        }
        const double value = std::atof(argv[++i]);
        if (name == "--bus") {
            o.bus = value;
        } else if (name == "--low") {
            o.low = value;
        } else if (name == "--hold") {
            o.hold = value;
        } else if (name == "--jitter") {
            o.jitter = value;
        } else if (name == "--byte-gap") {
            o.byteGap = value;
        } else if (name == "--stretch") {
            o.stretch = value;
        } else if (name == "--rate") {
            o.rate = value;
        } else if (name == "--unit") {
            o.unit = value;
        } else if (name == "--from") {
            o.from = value;
        } else if (name == "--to") {
            o.to = value;
        } else if (name == "--flip") {
            o.flipped = static_cast<long>(value);
        } else if (name == "--seed") {
            o.seed = static_cast<unsigned>(value);
        } else {
            Fail("unknown option " + name);
        }
    }
    const std::vector<Transfer> transfers = ReadTransfers(argv[1]);
    if (transfers.empty()) {
        Fail(std::string("no transfer in ") + argv[1]);
    }
    Bus bus(o);
    double stop = 0;
    double lastStop = -1;
    for (std::size_t n = 0; n < transfers.size(); ++n) {
        const Transfer &t = transfers[n];
        const double idle = lastStop >= 0 ? t.start - lastStop : t.start;
        if (o.others && lastStop >= 0 && idle >= 3e-3) {
            bus.OtherRead(stop + 1e-3);
        }
        std::vector<std::pair<unsigned, int>> bytes = t.bytes;
        if (static_cast<long>(n) == o.refused && o.refusedByte < bytes.size()) {
            bytes.resize(o.refusedByte + 1);
            bytes.back().second = 1;
        }
        for (std::size_t k = bytes.size() > 2 ? bytes.size() - 2 : 0;
             static_cast<long>(n) == o.flipped && k < bytes.size(); ++k) {
            bytes[k].first ^= 0xFF;
        }
        stop = bus.Transfer(std::max(t.start, stop + idle), bytes);
        lastStop = t.stop;
    }

    std::vector<Bus::Edge> &edges = bus.Edges();
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Bus::Edge &a, const Bus::Edge &b) { return a.t < b.t; });
    std::FILE *out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        Fail(std::string("cannot write ") + argv[2]);
    }
    // The analyser's samples, from the first it records; a time in the
    // dump's unit.
    auto sampleOf = [&o](double t) { return static_cast<long long>(std::ceil(t * o.rate - 1e-6)); };
    const long long first = sampleOf(o.from);
    const double perSample = o.unit > 0 ? 1.0 / (o.rate * o.unit) : 1.0;
    auto stamp = [&](long long sample) {
        return static_cast<long long>(
            std::llround(static_cast<double>(sample - first) * perSample));
    };
    int level[2] = {1, 1};  // as the lines stand where the recording begins
    std::size_t k = 0;
    for (; k < edges.size() && sampleOf(edges[k].t) <= first; ++k) {
        level[edges[k].line] = edges[k].level;
    }
    const std::string timescale = Timescale(o.unit > 0 ? 1.0 / o.unit : o.rate);
    std::fprintf(out,
                 "$timescale %s $end\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
                 "$var wire 1 \" SDA $end\n$upscope $end\n$enddefinitions $end\n#0\n%d!\n%d\"\n",
                 timescale.c_str(), level[0], level[1]);
    long long at = first;
    const long long last = sampleOf(o.to);
    for (; k < edges.size() && sampleOf(edges[k].t) < last; ++k) {
        const Bus::Edge &e = edges[k];
        const long long sample = sampleOf(e.t);
        if (sample != at) {
            std::fprintf(out, "#%lld\n", stamp(sample));
            at = sample;
        }
        std::fprintf(out, "%d%s\n", e.level, e.line == 0 ? "!" : "\"");
    }
    const long long end = k < edges.size() ? last : at + sampleOf(20 / o.bus);
    std::fprintf(out, "#%lld\n", stamp(std::max(end, at + 1)));
    return std::fclose(out) == 0 ? 0 : 2;
}

// SPDX-License-Identifier: MIT
// A decoded capture of the sensor's bus read and checked as ar0330-sim wire does it:
// - ReadAndCheck: the cost per decoder line, and the heap the reader and the
//   check take, for files of decoder lines of different lengths;
// - AgainstDecoder: the same bus as a Value Change Dump decoded by the real
//   sigrok-cli and then checked, in process and by the whole ar0330-sim
//   wire command, all timed in the one run, for captures of 1 to 16 s at
//   two bus speeds and sample rates;
// - Stream: an endless decoder (lines made as they are read) through the
//   live check, 10^6 and 10^8 lines, with the allocations and the resident
//   memory before and after;
// - FineDump: the whole wire command on the session's own dump of 30 frames
//   (run --frames 30 --vcd) written at 1 ns, clean and with each fault
//   --vcd-fault puts on the wire: decoded at the rate its edges need, it
//   must take under 1.5 s and find what the decode at its full rate
//   (--downsample 1) finds, but for the findings' sample numbers.
// The capture: a start-up of register writes, then frames 33.3 ms apart of
// four register writes each, with every bit row the decoder prints.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "ar0330_chip.h"
#include "wire_check.h"
#include "wire_decoder.h"
#include "wire_live.h"

namespace {

// Counts calls to the replaced operator new in this process. The benchmarks read it before and
// after a measured stretch and report the difference, so relaxed order is enough. Memory taken
// straight from malloc, such as by open_memstream, is not counted.
std::atomic<std::size_t> gAllocations{0};

}  // namespace

// A request for 0 bytes becomes 1, because malloc(0) may return null and that would be taken here
// for exhausted memory.
void *operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Paired with the operator new above, which takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

namespace chip = ar0330::sim::chip;
using ReplayStep = ar0330::sim::BusStep;
using ar0330::simcli::WireCheck;
using ar0330::simcli::WireExpectation;
using ar0330::simcli::WireReader;
using ar0330::simcli::WireTransfer;

constexpr std::uint64_t kBit = 100;  // samples: 100 kHz at 10 MHz
// Capture, WriteVcd, Endless and Expected all build the same start-up from this count, writing
// value i to register 0x3100 + 2 * i. Change the pattern in one and the others must follow, or the
// check compares against a different start-up.
constexpr std::size_t kStartupWrites = 40;

// Prints bus traffic as decoder text. `now` is the current sample number and `lines` counts the
// rows printed, which the callers use to decide when to stop.
struct Writer {
    std::FILE *file;
    std::uint64_t now = 0;
    std::size_t lines = 0;

    void Row(std::uint64_t start, std::uint64_t end, const char *text) {
        std::fprintf(file, "%llu-%llu i2c-1: %s\n", static_cast<unsigned long long>(start),
                     static_cast<unsigned long long>(end), text);
        ++lines;
    }
    // Prints the bit rows from bit 0 up, so their times run backwards: with now = 0, bit 0 spans
    // 700-800 and bit 7 spans 0-100. The row for the whole byte follows, then the ACK in the ninth
    // bit time, and `now` moves on by 900 samples.
    void Byte(unsigned value, const char *what) {
        for (int bit = 0; bit < 8; ++bit) {
            Row(now + kBit * (7 - bit), now + kBit * (8 - bit), (value >> bit & 1) ? "1" : "0");
        }
        char text[32];
        std::snprintf(text, sizeof text, "%s: %02X", what, value);
        Row(now, now + 8 * kBit, text);
        Row(now + 8 * kBit, now + 9 * kBit, "ACK");
        now += 9 * kBit;
    }
    // One register write is 52 rows: ten for each of five bytes, plus Start and Stop. It advances
    // `now` by 4800 samples: 4500 for the bytes, 100 up to the Stop and 200 of idle bus.
    void Register(unsigned reg, unsigned value) {
        Row(now, now, "Start");
        Byte(chip::kDeviceAddress, "Address write");
        Byte(reg >> 8, "Data write");
        Byte(reg & 0xFF, "Data write");
        Byte(value >> 8, "Data write");
        Byte(value & 0xFF, "Data write");
        now += kBit;
        Row(now, now, "Stop");
        now += 2 * kBit;
    }
};

// A capture of at least `lines` decoder lines.
std::FILE *Capture(std::size_t lines) {
    Writer w{std::tmpfile()};
    for (std::size_t i = 0; i < kStartupWrites; ++i) {
        w.Register(0x3100 + 2 * i, i);
    }
    const std::uint64_t frame = 333333;
    // Frame starts are spaced from each other, not from the end of the last write; the four writes
    // take 19200 of the 333333 samples, so frames cannot overlap. The length is tested between
    // frames, so the file ends on a whole one: for 100000 lines, 2080 of start-up and 471 frames
    // of 208 rows give 100048.
    for (std::uint64_t start = w.now + frame; w.lines < lines; start += frame) {
        w.now = start;
        // The integration time steps by one line per frame and wraps within 500 to 599, which
        // stays below the 1309 lines of the frame.
        w.Register(chip::kCoarseIntegrationTime, 500 + (start / frame) % 100);
        w.Register(chip::kAnalogGain, 0x10);
        w.Register(chip::kGlobalGain, chip::kDigitalGainUnit);
        w.Register(chip::kFrameLengthLines, 1309);
    }
    std::fflush(w.file);
    return w.file;
}

WireExpectation Expected() {
    WireExpectation e;
    for (std::size_t i = 0; i < kStartupWrites; ++i) {
        ReplayStep step;
        step.reg = static_cast<std::uint16_t>(0x3100 + 2 * i);
        step.value = static_cast<std::uint16_t>(i);
        e.startup.push_back(step);
    }
    e.syncRegisters = {chip::kCoarseIntegrationTime, chip::kAnalogGain, chip::kGlobalGain,
                       chip::kFrameLengthLines};
    e.lineRate = 39270.0;
    e.baseFrameLines = 1309;
    e.integrationMargin = 2;
    return e;
}

// Resident memory now, from /proc.
long RssKb() {
    // The second field of statm is the resident size in pages; with 4096-byte pages, each counts
    // as 4 kB. A failed open or parse gives -1.
    long pages = 0, resident = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        resident = -1;
    }
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux ru_maxrss is in kilobytes and is the high-water mark of the whole process. It does not
// fall between benchmarks, so a run also shows the peak of whatever ran before it.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The capture is built once, outside the timed loop, and read again in each iteration. The
// allocation, line and finding counts reported are those of the last iteration.
void ReadAndCheck(benchmark::State &state) {
    const std::size_t lines = static_cast<std::size_t>(state.range(0));
    std::FILE *capture = Capture(lines);
    std::FILE *findings = std::fopen("/dev/null", "w");
    const WireExpectation expected = Expected();
    std::size_t allocations = 0;
    std::size_t read = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Besides going back to the start, this clears the end-of-file state left by the previous
        // pass.
        std::rewind(capture);
        const std::size_t before = gAllocations.load();
        // The reader's callback holds a reference to the check, so the check is declared first and
        // destroyed last. The rate of 1e7 samples a second must match kBit, 100 samples for a bit
        // at 100 kHz.
        WireCheck check(expected, 1e7, findings);
        WireReader reader("capture", [&check](const WireTransfer &t) { check.Take(t); });
        if (!reader.ReadAll(capture)) {
            state.SkipWithError(reader.Error().c_str());
            break;
        }
        check.Finish();
        allocations = gAllocations.load() - before;
        read = reader.Lines();
        found = check.Findings();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * read));
    // kIsRate divides the line count by the elapsed time and kInvert turns that over into time per
    // line. The counter holds seconds: 1000000 lines in 0.1 s give 1e-7, or 100 ns.
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations() * read),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines"] = static_cast<double>(read);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    state.counters["findings"] = static_cast<double>(found);
    std::fclose(findings);
    std::fclose(capture);
}
BENCHMARK(ReadAndCheck)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The bus on SCL and SDA as a Value Change Dump, `bit` samples a bit, at the
// sample rate the timescale gives; written as it is made.
struct VcdWriter {
    std::FILE *file;
    std::uint64_t bit;
    std::uint64_t now = 10;
    // Both lines idle high, matching the initial values WriteVcd puts in the dump. Set prints
    // changes alone, so a mismatch here would lose the first edge.
    int scl = 1, sda = 1;

    // Moves to time t and prints the lines whose level differs; -1 leaves a line as it is. The
    // timestamp is printed even when nothing changes, so calls must come in rising time order.
    void Set(std::uint64_t t, int newScl, int newSda) {
        std::fprintf(file, "#%llu\n", static_cast<unsigned long long>(t));
        if (newScl >= 0 && newScl != scl) {
            std::fputs(newScl ? "1!\n" : "0!\n", file);
            scl = newScl;
        }
        if (newSda >= 0 && newSda != sda) {
            std::fputs(newSda ? "1\"\n" : "0\"\n", file);
            sda = newSda;
        }
    }
    // SDA changes a quarter into the bit, while SCL is low, and SCL is high for the second half.
    // I2C takes an SDA change under a high SCL as a Start or Stop, so the data must settle first.
    // With bit = 10 the integer divisions give offsets 2, 5 and 10.
    void Bit(int level) {
        Set(now + bit / 4, -1, level);
        Set(now + bit / 2, 1, -1);
        now += bit;
        Set(now, 0, -1);
    }
    void Byte(unsigned value) {
        for (int i = 7; i >= 0; --i) {
            Bit(value >> i & 1);
        }
        // The ninth bit is the acknowledge, low for ACK.
        Bit(0);
    }
    void Register(unsigned reg, unsigned value) {
        // SDA falling while SCL is high is the Start condition; SCL follows half a bit later. This
        // relies on both lines being high on entry, as the end of the previous write leaves them.
        Set(now, -1, 0);
        now += bit / 2;
        Set(now, 0, -1);
        // On the wire the 7-bit address fills the upper bits and the lowest bit is 0 for a write.
        Byte(chip::kDeviceAddress << 1);
        Byte(reg >> 8);
        Byte(reg & 0xFF);
        Byte(value >> 8);
        Byte(value & 0xFF);
        // The Stop: SDA is held low while SCL rises, then released under a high SCL. SDA is
        // already low from the ACK, so this first call adds just a timestamp.
        Set(now + bit / 4, -1, 0);
        Set(now + bit / 2, 1, -1);
        now += bit;
        Set(now, -1, 1);
        now += 2 * bit;
    }
};

// Writes the capture of `seconds` to `path`: the start-up, then frames.
void WriteVcd(const std::string &path, double rate, std::uint64_t bit, double seconds,
              const char *timescale) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    std::fprintf(file,
                 "$timescale %s $end\n$scope module bus $end\n$var wire 1 ! SCL $end\n"
                 "$var wire 1 \" SDA $end\n$upscope $end\n$enddefinitions $end\n#0\n1!\n1\"\n",
                 timescale);
    VcdWriter w{file, bit};
    for (std::size_t i = 0; i < kStartupWrites; ++i) {
        w.Register(0x3100 + 2 * i, i);
    }
    // Samples in one frame of 1309 lines: 333333 at 10 MHz and 133333 at 4 MHz.
    const auto frame = static_cast<std::uint64_t>(rate * 1309 / 39270.0);
    const auto end = static_cast<std::uint64_t>(rate * seconds);
    for (std::uint64_t start = w.now + frame; start < end; start += frame) {
        w.now = start;
        w.Register(chip::kCoarseIntegrationTime, 500 + (start / frame) % 100);
        w.Register(chip::kAnalogGain, 0x10);
        w.Register(chip::kGlobalGain, chip::kDigitalGainUnit);
        w.Register(chip::kFrameLengthLines, 1309);
    }
    // A dump lasts until its final timestamp, so this one leaves ten bit times of idle bus after
    // the last Stop.
    std::fprintf(file, "#%llu\n", static_cast<unsigned long long>(w.now + 10 * bit));
    std::fclose(file);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Args: bus speed 0 (100 kHz at 10 MHz) or 1 (400 kHz at 4 MHz); seconds of
// capture.
void AgainstDecoder(benchmark::State &state) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        state.SkipWithError("sigrok-cli not found (install sigrok-cli)");
        return;
    }
    const bool fast = state.range(0) == 1;
    const double rate = fast ? 4e6 : 1e7;
    const double seconds = static_cast<double>(state.range(1));
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char dir[] = "/tmp/wire_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string vcd = std::string(dir) + "/bus.vcd";
    const std::string text = std::string(dir) + "/bus.txt";
    // Rate, samples per bit and timescale must agree: 4 MHz with 10 samples a bit is 400 kHz at
    // 250 ns a sample, and 10 MHz with 100 is 100 kHz at 100 ns.
    WriteVcd(vcd, rate, fast ? 10 : 100, seconds, fast ? "250 ns" : "100 ns");
    // The samplenum option puts the sample range before each annotation, the form Writer imitates
    // and the reader gets its times from.
    const std::string decode = "sigrok-cli -I vcd -i " + vcd +
                               " -P i2c:scl=SCL:sda=SDA -A i2c --protocol-decoder-samplenum > " +
                               text;
    // The whole command, the driver's start-up included; its start-up is not
    // the capture's, so it reports a capture without one and checks the frames.
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.0f", rate);
    const std::string wire = std::string(AR0330_SIM_PATH) + " wire --size 1920x1080 " + text +
                             " --samplerate " + rateText + " >/dev/null 2>&1";
    std::FILE *findings = std::fopen("/dev/null", "w");
    const WireExpectation expected = Expected();
    double decoder = 0, checking = 0, command = 0;
    std::size_t lines = 0, allocations = 0, found = 0;
    const long rssBefore = RssKb();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(decode.c_str()) != 0) {
            state.SkipWithError("sigrok-cli failed");
            break;
        }
        decoder = SecondsSince(start);
        std::FILE *in = std::fopen(text.c_str(), "r");
        start = std::chrono::steady_clock::now();
        const std::size_t before = gAllocations.load();
        WireCheck check(expected, rate, findings);
        WireReader reader("capture", [&check](const WireTransfer &t) { check.Take(t); });
        // The result is kept until the check is finished and the file closed, so a read error
        // leaves no stream open.
        const bool good = reader.ReadAll(in);
        check.Finish();
        checking = SecondsSince(start);
        allocations = gAllocations.load() - before;
        lines = reader.Lines();
        found = check.Findings();
        std::fclose(in);
        if (!good) {
            state.SkipWithError(reader.Error().c_str());
            break;
        }
        start = std::chrono::steady_clock::now();
        const int status = std::system(wire.c_str());
        command = SecondsSince(start);
        // Exit status 1 is accepted along with 0. A shell that cannot find the command returns
        // 127, which fails here.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("ar0330-sim wire failed");
            break;
        }
    }
    state.counters["decoder_ms"] = 1000 * decoder;
    state.counters["command_ms"] = 1000 * command;
    state.counters["command_percent"] = 100 * command / decoder;
    state.counters["check_ms"] = 1000 * checking;
    state.counters["check_percent"] = 100 * checking / decoder;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["rss_growth_kb"] = static_cast<double>(RssKb() - rssBefore);
    state.counters["findings"] = static_cast<double>(found);
    std::fclose(findings);
    std::remove(vcd.c_str());
    std::remove(text.c_str());
    rmdir(dir);
}
// Six runs, two bus speeds by three lengths. Real time is used because the decoder and the command
// run as child processes, whose CPU time is not the benchmark's own.
BENCHMARK(AgainstDecoder)
    ->ArgsProduct({{0, 1}, {1, 4, 16}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An endless decoder: its lines made as they are asked for, `lines` of them.
struct Endless {
    // The limit is tested between transfers, so the output ends on a whole one: 1000000 asked for
    // gives 19231 transfers of 52 rows, 1000012 lines.
    std::size_t lines = 0;
    Writer writer{nullptr};
    std::string chunk;
    std::size_t at = 0;
    std::uint64_t frameStart = 0;
    std::size_t made = 0;  // transfers

    // The next transfer's lines.
    void Refill() {
        std::FILE *memory = open_memstream(&buffer, &size);
        writer.file = memory;
        if (made < kStartupWrites) {
            writer.Register(0x3100 + 2 * made, made);
        } else {
            const std::size_t k = (made - kStartupWrites) % 4;
            if (k == 0) {
                // The first frame starts 333333 samples after the start-up; later ones count from
                // the previous frame start, so the time taken by the writes does not add up as
                // drift. Zero means no frame has begun.
                frameStart = (frameStart == 0 ? writer.now : frameStart) + 333333;
                writer.now = frameStart;
            }
            static constexpr unsigned kRegs[] = {chip::kCoarseIntegrationTime, chip::kAnalogGain,
                                                 chip::kGlobalGain, chip::kFrameLengthLines};
            const unsigned values[] = {500u + static_cast<unsigned>(made % 100), 0x10,
                                       chip::kDigitalGainUnit, 1309};
            writer.Register(kRegs[k], values[k]);
        }
        // open_memstream guarantees `buffer` and `size` after a flush or close, so the close comes
        // before the copy. The buffer comes from malloc and is released with free.
        std::fclose(memory);
        chunk.assign(buffer, size);
        std::free(buffer);
        buffer = nullptr;
        at = 0;
        ++made;
    }
    // Hands out at most the rest of the current chunk, so a read may return less than asked. A new
    // transfer is made once the chunk is used up, and 0 marks the end.
    static ssize_t Read(void *cookie, char *out, std::size_t want) {
        auto *self = static_cast<Endless *>(cookie);
        if (self->at == self->chunk.size()) {
            if (self->writer.lines >= self->lines) {
                return 0;
            }
            self->Refill();
        }
        const std::size_t n = std::min(want, self->chunk.size() - self->at);
        std::memcpy(out, self->chunk.data() + self->at, n);
        self->at += n;
        return static_cast<ssize_t>(n);
    }
    char *buffer = nullptr;
    std::size_t size = 0;
};

void Stream(benchmark::State &state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    std::FILE *findings = std::fopen("/dev/null", "w");
    const WireExpectation expected = Expected();
    std::size_t read = 0, allocations = 0;
    long rssBefore = 0, rssAfter = 0;
    int status = 0;
    for (auto _ : state) {
        // The decoder a process of its own, its lines through a pipe, as
        // sigrok-cli --continuous feeds the check.
        int ends[2];
        if (pipe(ends) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        // The child's allocations go to its own copy of gAllocations, so the parent's figures
        // cover the check and not the making of lines.
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            Endless source;
            source.lines = lines;
            source.chunk.reserve(8192);
            char buffer[8192];
            for (ssize_t n; (n = Endless::Read(&source, buffer, sizeof buffer)) > 0;) {
                if (write(ends[1], buffer, static_cast<std::size_t>(n)) != n) {
                    _exit(1);
                }
            }
            // _exit skips the exit handlers and the flushing of stdio buffers inherited from the
            // parent, which could otherwise print their contents twice.
            _exit(0);
        }
        // The parent must drop its write end, or the pipe would not report end of file after the
        // child exits and the check would wait forever.
        close(ends[1]);
        std::FILE *in = fdopen(ends[0], "r");
        rssBefore = RssKb();
        const std::size_t before = gAllocations.load();
        std::string error;
        status = CheckLive(expected, 1e7, {in, "stream", findings, nullptr, false}, error);
        allocations = gAllocations.load() - before;
        rssAfter = RssKb();
        read = lines;
        // Closing the read end before waiting matters when the check stops early: a child blocked
        // on a full pipe then fails its write and exits, where waitpid would otherwise hang.
        std::fclose(in);
        waitpid(child, nullptr, 0);
        // Status 2 is treated as a failed run, with its reason in `error`; other results are
        // reported in the status counter.
        if (status == 2) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(read);
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations() * read),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["rss_kb_before"] = static_cast<double>(rssBefore);
    state.counters["rss_kb_after"] = static_cast<double>(rssAfter);
    state.counters["status"] = status;
    std::fclose(findings);
}
// The two lengths differ by a factor of 100, so allocations or resident memory that grow with the
// stream show up when the two rows are compared.
BENCHMARK(Stream)
    ->Arg(1000000)
    ->Arg(100000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A dump of run --vcd (in steps of 100 ns) written again at 1 ns.
bool WriteAtOneNanosecond(const std::string &from, const std::string &to) {
    std::ifstream in(from);
    std::ofstream out(to);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$timescale", 0) == 0) {
            line = "$timescale 1 ns $end";
        } else if (!line.empty() && line[0] == '#') {
            line += "00";
        }
        out << line << '\n';
    }
    return in.eof() && static_cast<bool>(out.flush());
}

// The report but for its first line (which names the rate) and the
// findings' sample numbers (which count at the rate decoded).
std::string Findings(const std::string &path) {
    std::ifstream in(path);
    std::string line, text;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::size_t at = line.find(" at sample ");
        if (at != std::string::npos) {
            const std::size_t end = line.find_first_not_of("0123456789", at + 11);
            line.erase(at, end - at);
        }
        text += line + '\n';
    }
    return text;
}

constexpr double kFineDumpTargetSeconds = 1.5;

// Arg: the fault, 0 for none.
void FineDump(benchmark::State &state) {
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        state.SkipWithError("sigrok-cli not found (install sigrok-cli)");
        return;
    }
    static constexpr const char *kFaults[] = {"",         "nack@50", "short-pause@2",
                                              "value@12", "drop@7",  "outside@50"};
    const std::string fault = kFaults[state.range(0)];
    state.SetLabel(fault.empty() ? "clean" : fault);
    char dir[] = "/tmp/wire_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string folder = dir;
    const std::string session = folder + "/session.vcd", fine = folder + "/fine.vcd";
    const std::string sim = AR0330_SIM_PATH;
    if (std::system((sim + " run --frames 30 --vcd " + session +
                     (fault.empty() ? "" : " --vcd-fault " + fault) + " >/dev/null 2>&1")
                        .c_str()) != 0 ||
        !WriteAtOneNanosecond(session, fine)) {
        state.SkipWithError("ar0330-sim run --vcd failed");
        return;
    }
    // The command as a user runs it, and the same at the dump's full rate.
    const std::string downsampled = sim + " wire " + fine + " >" + folder + "/down.out 2>/dev/null";
    const std::string full =
        sim + " wire --downsample 1 " + fine + " >" + folder + "/full.out 2>/dev/null";
    double command = 0, fullRate = 0;
    int status = 0, fullStatus = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        status = std::system(downsampled.c_str());
        command = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        fullStatus = std::system(full.c_str());
        fullRate = SecondsSince(start);
    }
    const bool same =
        status == fullStatus && Findings(folder + "/down.out") == Findings(folder + "/full.out");
    // The clean dump holds, a faulted one has findings.
    const bool judged = WIFEXITED(status) && WEXITSTATUS(status) == (fault.empty() ? 0 : 1);
    state.counters["command_ms"] = 1000 * command;
    state.counters["full_rate_ms"] = 1000 * fullRate;
    state.counters["target_ms"] = 1000 * kFineDumpTargetSeconds;
    state.counters["same_findings"] = same ? 1 : 0;
    state.counters["exit_status"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const char *name : {"session.vcd", "fine.vcd", "down.out", "full.out"}) {
        std::remove((folder + "/" + name).c_str());
    }
    rmdir(dir);
    if (!same || !judged) {
        state.SkipWithError(!same ? "the downsampled decode's findings differ from the full rate's"
                                  : "the clean dump did not hold, or the fault was not found");
    } else if (command > kFineDumpTargetSeconds) {
        state.SkipWithError("the 1 ns dump took longer than its target of 1.5 s");
    }
}
BENCHMARK(FineDump)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

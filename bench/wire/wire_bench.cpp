// SPDX-License-Identifier: MIT
// A decoded capture of the sensor's bus read and checked as --wire does it:
// the cost per decoder line, and the heap the reader and the check take for
// captures of different lengths. The capture is a file of sigrok I2C decoder
// lines at 10 MHz: a start-up of register writes, then frames 33.3 ms apart of
// four register writes each, with every bit row the decoder prints.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ar0330_chip.h"
#include "wire_check.h"
#include "wire_decoder.h"

namespace {

std::atomic<std::size_t> gAllocations{0};

}  // namespace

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
constexpr std::size_t kStartupWrites = 40;

struct Writer {
    std::FILE *file;
    std::uint64_t now = 0;
    std::size_t lines = 0;

    void Row(std::uint64_t start, std::uint64_t end, const char *text) {
        std::fprintf(file, "%llu-%llu i2c-1: %s\n", static_cast<unsigned long long>(start),
                     static_cast<unsigned long long>(end), text);
        ++lines;
    }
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
    for (std::uint64_t start = w.now + frame; w.lines < lines; start += frame) {
        w.now = start;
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
    e.device = chip::kDeviceAddress;
    e.syncRegisters = {chip::kCoarseIntegrationTime, chip::kAnalogGain, chip::kGlobalGain,
                       chip::kFrameLengthLines};
    e.frameLengthRegister = chip::kFrameLengthLines;
    e.integrationRegister = chip::kCoarseIntegrationTime;
    e.analogGainRegister = chip::kAnalogGain;
    e.lineRate = 39270.0;
    e.baseFrameLines = 1309;
    e.integrationMargin = 2;
    return e;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ReadAndCheck(benchmark::State &state) {
    const std::size_t lines = static_cast<std::size_t>(state.range(0));
    std::FILE *capture = Capture(lines);
    std::FILE *findings = std::fopen("/dev/null", "w");
    const WireExpectation expected = Expected();
    std::size_t allocations = 0;
    std::size_t read = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        std::rewind(capture);
        const std::size_t before = gAllocations.load();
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

}  // namespace

BENCHMARK_MAIN();

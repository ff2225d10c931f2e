// SPDX-License-Identifier: MIT
// The start-up sequences on the simulated bus.
//
// With real pauses, a sequence can take no less than the sum of its pauses:
// the benchmark reports its wall time as a ratio to that floor, the pauses
// being those the simulated platform saw requested in the same run. Without
// real pauses it shows what the driver and the bus calls cost. Both count the
// system calls per register write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "ar0330/ar0330.h"
#include "sim_bus.h"

namespace {

using ar0330::sim::bus;
using ar0330::sim::Op;

struct Sequence {
    const char *name;
    void (*run)(void);
};
constexpr Sequence kSequences[] = {
    {"2M_1080p", sensor_init_2M_1080p},           {"3M_1296p_mipi", sensor_init_3M_1296p_mipi},
    {"3M_1536p_mipi", sensor_init_3M_1536p_mipi}, {"3M_1296p", sensor_init_3M_1296p},
    {"3M_1536p", sensor_init_3M_1536p},
};

// Bus system calls (width commands and frame writes) per register write, in
// the log of one sequence on an open bus.
double SyscallsPerWrite() {
    const std::size_t writes = bus().Writes().size();
    const std::size_t calls = bus().Count(Op::kIoctl) + bus().Count(Op::kWrite);
    return writes == 0 ? 0.0 : static_cast<double>(calls) / static_cast<double>(writes);
}

void StartUp(benchmark::State &state, const Sequence &sequence, bool realPauses) {
    sensor_i2c_init();
    double wallNs = 0;
    double pauseNs = 0;
    double syscalls = 0;
    std::size_t writes = 0;
    for (auto _ : state) {
        bus().Reset();
        bus().SetRealSleep(realPauses);
        const auto begin = std::chrono::steady_clock::now();
        sequence.run();
        const auto end = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double, std::nano>(end - begin).count();
        state.SetIterationTime(elapsed * 1e-9);
        wallNs += elapsed;
        pauseNs += static_cast<double>(bus().PausedNanoseconds());
        syscalls = SyscallsPerWrite();
        writes = bus().Writes().size();
    }
    bus().Reset();
    sensor_i2c_exit();

    const double iterations = static_cast<double>(state.iterations());
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["pauses_ms"] = pauseNs / iterations * 1e-6;
    state.counters["syscalls_per_write"] = syscalls;
    if (realPauses) {
        state.counters["wall_to_pauses"] = wallNs / pauseNs;
    } else {
        state.counters["ns_per_write"] = wallNs / iterations / static_cast<double>(writes);
    }
}

}  // namespace

int main(int argc, char **argv) {
    for (const Sequence &sequence : kSequences) {
        benchmark::RegisterBenchmark(
            (std::string("StartUp/real_pauses/") + sequence.name).c_str(),
            [&sequence](benchmark::State &state) { StartUp(state, sequence, true); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    for (const Sequence &sequence : kSequences) {
        benchmark::RegisterBenchmark(
            (std::string("StartUp/simulated_pauses/") + sequence.name).c_str(),
            [&sequence](benchmark::State &state) { StartUp(state, sequence, false); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);

    // The driver's success lines go to /dev/null, the report to the terminal.
    std::fflush(stdout);
    const int terminal = dup(STDOUT_FILENO);
    if (terminal < 0 || std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    std::ofstream report("/proc/self/fd/" + std::to_string(terminal));
    // The library keeps the reporter.
    benchmark::BenchmarkReporter *reporter = benchmark::CreateDefaultDisplayReporter();
    reporter->SetOutputStream(&report);
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}

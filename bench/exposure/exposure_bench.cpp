// SPDX-License-Identifier: MIT
// One frame of the exposure path as the ISP host drives it: the driver's
// path of the simulated host's frame cycle (the AE callbacks through the
// tables the host holds after registration, then the fetch), against the
// floor of a fetch: copying the 524-byte sync table twice with memcpy. The
// ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ar0330/ar0330.h"
#include "frame_cycle.h"
#include "sim_host.h"

namespace {

using ar0330::sim::AeDecision;
using ar0330::sim::FrameCycle;

// The host's AE decisions for a scene that keeps changing: most frames move
// some value, a few none.
std::array<AeDecision, 64> MakeDecisions() {
    std::array<AeDecision, 64> decisions{};
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        decisions[i] = {200 + r % 1500, 10 + r % 90, 1024 + (r >> 4) % 7168, 128 + (r >> 8) % 256};
        if (i % 8 == 7) {
            decisions[i] = decisions[i - 1];
        }
    }
    return decisions;
}

// Keeps the driver's configuration messages out of the results table.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE *null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            dup2(fileno(null), STDOUT_FILENO);
            std::fclose(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

  private:
    int saved_;
};

// Registers with the simulated host and configures the driver through the
// held tables, as the host does before the first frame.
bool Configure(FrameCycle &cycle, AeSensorDefault &aeDefault, std::uint32_t wdrMode) {
    const QuietStdout quiet;
    ar0330::sim::host().Reset();
    if (sensor_register_callback() != 0 || !cycle.Attach(ar0330::sim::host(), &aeDefault)) {
        return false;
    }
    cycle.Sensor().pfn_sensor_global_init();
    cycle.SelectWdrMode(wdrMode);
    ImageModeRequest request{2048, 1536, 30.0f};
    if (cycle.Sensor().pfn_cmos_set_image_mode(&request) != 0 ||
        cycle.Ae().pfn_cmos_get_ae_default(&aeDefault) != 0) {
        return false;
    }
    cycle.SetFps(30.0f);
    return cycle.Fetch() == 0;  // builds the table
}

std::size_t HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// The floor of a fetch: the table to the host's record, then to the copy
// kept for the next comparison, through the C library's memcpy as the
// driver's fetch does.
struct Floor {
    SnsRegsInfo source;
    SnsRegsInfo destination;
    SnsRegsInfo handedOut;
    void *(*volatile copy)(void *, const void *, std::size_t) = std::memcpy;

    void CopyTwice() {
        benchmark::DoNotOptimize(&source);
        copy(&destination, &source, sizeof source);
        copy(&handedOut, &source, sizeof source);
        benchmark::DoNotOptimize(&destination);
        benchmark::DoNotOptimize(&handedOut);
        benchmark::ClobberMemory();
    }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Frames and the floor are timed in alternating batches, so that a change in
// the machine's speed falls on both alike. One benchmark iteration is one
// frame; the counters give the floor and the ratio of the two.
constexpr int kBatch = 256;

void ExposureFrames(benchmark::State &state, std::uint32_t wdrMode) {
    FrameCycle cycle;
    AeSensorDefault aeDefault{};
    if (!Configure(cycle, aeDefault, wdrMode)) {
        state.SkipWithError("configuration through the host tables failed");
        return;
    }
    const std::array<AeDecision, 64> decisions = MakeDecisions();
    static Floor floor;
    std::memset(&floor.source, 0x5A, sizeof floor.source);
    std::size_t frame = 0;
    std::int32_t failures = 0;
    double frameSeconds = 0.0;
    double floorSeconds = 0.0;
    const std::size_t heapBefore = HeapInUse();

    while (state.KeepRunningBatch(kBatch)) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            cycle.Expose(decisions[frame++ % decisions.size()]);
            failures |= cycle.Fetch();
            benchmark::DoNotOptimize(&cycle.Table());
            benchmark::ClobberMemory();
        }
        const Clock::time_point framesDone = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            floor.CopyTwice();
        }
        const Clock::time_point floorDone = Clock::now();
        frameSeconds += Seconds(framesDone - start);
        floorSeconds += Seconds(floorDone - framesDone);
        state.SetIterationTime(Seconds(framesDone - start));
    }

    if (failures != 0) {
        state.SkipWithError("a fetch failed");
        return;
    }
    if (HeapInUse() != heapBefore) {
        state.SkipWithError("the exposure path allocated");
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["floor_ns"] = benchmark::Counter(floorSeconds * 1e9 / frames);
    state.counters["ratio"] = benchmark::Counter(frameSeconds / floorSeconds);
}

void BM_LinearFrame(benchmark::State &state) {
    ExposureFrames(state, WDR_MODE_NONE);
}
void BM_WdrFrame(benchmark::State &state) {
    ExposureFrames(state, WDR_MODE_2TO1_FULL_RATE_FRAME);
}

BENCHMARK(BM_LinearFrame)->UseManualTime();
BENCHMARK(BM_WdrFrame)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

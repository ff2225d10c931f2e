// One frame of the exposure path as the ISP host drives it, through the
// tables it holds after registration, against the floor of a fetch: copying
// the 524-byte sync table twice with memcpy. The ratios are printed after
// the runs.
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
#include "sim_host.h"

namespace {

// One frame's decisions of the host's AE algorithm.
struct Decision {
    std::uint32_t longIntTime;
    std::uint32_t shortIntTime;  // WDR only
    std::uint32_t again;         // linear gain, 1024 = 1x
    std::uint32_t dgain;
};

// A scene that keeps changing: most frames move some value, a few none.
std::array<Decision, 64> MakeDecisions() {
    std::array<Decision, 64> decisions{};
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

struct Driver {
    SensorExpFunction sensor{};
    AeExpFunction ae{};
    AeSensorDefault aeDefault{};
};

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
bool Configure(Driver &driver, std::uint32_t wdrMode) {
    const QuietStdout quiet;
    ar0330::sim::host().Reset();
    if (sensor_register_callback() != 0 || !ar0330::sim::host().Sensor() ||
        !ar0330::sim::host().Ae()) {
        return false;
    }
    driver.sensor = *ar0330::sim::host().Sensor();
    driver.ae = *ar0330::sim::host().Ae();
    driver.sensor.pfn_sensor_global_init();
    driver.sensor.pfn_cmos_set_wdr_mode(wdrMode);
    ImageModeRequest request{2048, 1536, 30.0f};
    if (driver.sensor.pfn_cmos_set_image_mode(&request) != 0 ||
        driver.ae.pfn_cmos_get_ae_default(&driver.aeDefault) != 0) {
        return false;
    }
    driver.ae.pfn_cmos_set_fps(30.0f, &driver.aeDefault);
    SnsRegsInfo table;
    return driver.sensor.pfn_cmos_get_sns_regs_info(&table) == 0;  // builds the table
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
    Driver driver;
    if (!Configure(driver, wdrMode)) {
        state.SkipWithError("configuration through the host tables failed");
        return;
    }
    const bool wdr = wdrMode != WDR_MODE_NONE;
    const std::array<Decision, 64> decisions = MakeDecisions();
    SnsRegsInfo table;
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
            const Decision &d = decisions[frame++ % decisions.size()];
            driver.ae.pfn_cmos_update_int_time(d.longIntTime);
            if (wdr) {
                driver.ae.pfn_cmos_update_int_time(d.shortIntTime);
            }
            std::uint32_t gain = d.again;
            std::uint32_t index = 0;
            driver.ae.pfn_cmos_calc_again(&gain, &index);
            driver.ae.pfn_cmos_update_gains(index, d.dgain);
            failures |= driver.sensor.pfn_cmos_get_sns_regs_info(&table);
            benchmark::DoNotOptimize(&table);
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

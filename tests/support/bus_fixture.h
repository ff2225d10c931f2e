// SPDX-License-Identifier: MIT
// A driver at its load-time state on a freshly powered simulated bus.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "sim_bus.h"

namespace ar0330::test {

class BusTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        sim::bus().Reset();
    }
    void TearDown() override {
        DriverTest::TearDown();
        sim::bus().Reset();
    }

    static sim::Bus &Bus() { return sim::bus(); }

    // Opens the bus; returns the log position after the open.
    static std::size_t OpenBus() {
        EXPECT_EQ(sensor_i2c_init(), 0);
        return sim::bus().LogSize();
    }

    static std::vector<sim::Operation> LogFrom(std::size_t position) {
        std::vector<sim::Operation> log = sim::bus().Log();
        log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(position));
        return log;
    }

    // The pauses the bus took, in nanoseconds, in order.
    static std::vector<std::uint64_t> PausesNs() {
        std::vector<std::uint64_t> pauses;
        for (const sim::BusStep &step : sim::bus().Steps()) {
            if (step.pause) {
                pauses.push_back(step.pauseNs);
            }
        }
        return pauses;
    }
};

// A line the driver prints, repeated.
inline std::string RepeatedLine(const std::string &line, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += line + "\n";
    }
    return text;
}

}  // namespace ar0330::test

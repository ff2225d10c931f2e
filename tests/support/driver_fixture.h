// SPDX-License-Identifier: MIT
// Common ground for the driver's unit tests: a driver returned to its
// load-time state, a fresh simulated host, and standard output captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ar0330/ar0330.h"
#include "bus/bus.h"
#include "sim_host.h"
#include "state/state.h"

namespace ar0330::test {

// Captures what the driver prints on standard output.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
    }
    ~StdoutCapture() {
        if (!taken_) {
            Take();
        }
    }
    std::string Take() {
        std::fflush(stdout);
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

  private:
    bool taken_ = false;
};

// Runs a call and returns what it printed.
template <typename F>
std::string Printed(F &&call) {
    StdoutCapture capture;
    call();
    return capture.Take();
}

class DriverTest : public testing::Test {
  protected:
    void SetUp() override { ResetDriver(); }
    void TearDown() override { ResetDriver(); }

    // Everything a reset leaves alone is put back by hand as well.
    static void ResetDriver() {
        sim::host().Reset();
        if (g_i2c_fd >= 0) {
            Printed([] { sensor_i2c_exit(); });
        }
        g_i2c_fd = -1;
        sensor_global_init();
        bWdrFirstIntTime = 1;
        sensor_set_inifile_path(nullptr);
    }
};

}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// script: the start-up and the host's first frame as i2ctransfer commands,
// against its reviewed snapshot.
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// The script for 2048x1536 at 25 fps, against its reviewed snapshot.
TEST_F(SimTest, ScriptMatchesTheReviewedStartUpOf1536pAt25Fps) {
    const Result result = Run("script --size 2048x1536 --fps 25");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(AR0330_SIM_STARTUP_1536P));
}

}  // namespace

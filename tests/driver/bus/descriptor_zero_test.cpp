// SPDX-License-Identifier: MIT
// A process started with its standard input closed gets descriptor 0 for the
// bus: the driver must keep it, write to it and close it like any other.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::Operation;
using sim::RegisterWrite;

TEST_F(BusTest, ABusOnDescriptorZeroIsKeptWrittenToAndClosed) {
    Bus().HandOutDescriptorZero();
    ASSERT_EQ(sensor_i2c_init(), 0);
    ASSERT_EQ(Bus().Log().front().op, Op::kOpen);
    ASSERT_EQ(Bus().Log().front().result, 0);

    // Kept: a second init neither opens nor selects again.
    EXPECT_EQ(sensor_i2c_init(), 0);
    EXPECT_EQ(Bus().Count(Op::kOpen), 1u);
    EXPECT_EQ(Bus().CountIoctl(sim::kCmdSetDevice), 1u);

    EXPECT_EQ(sensor_write_register(0x3012, 0x0123), 0);
    EXPECT_EQ(Bus().Writes(), (std::vector<RegisterWrite>{{0x3012, 0x0123}}));

    EXPECT_EQ(sensor_exit(), 0);
    EXPECT_EQ(Bus().OpenDescriptors(), 0u);
    // Closed: the next stop has nothing to close.
    EXPECT_EQ(sensor_i2c_exit(), -1);

    const std::vector<Operation> log = Bus().Log();
    ASSERT_EQ(log.size(), 6u);  // open, select, two widths, write, close
    for (const Operation &op : log) {
        EXPECT_EQ(op.fd, 0) << sim::OpName(op.op);
    }
    EXPECT_EQ(log.back().op, Op::kClose);
    // The program's own descriptor 0 is back.
    EXPECT_GE(fcntl(0, F_GETFD), 0);
}

}  // namespace
}  // namespace ar0330::test

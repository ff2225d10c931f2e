// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "driver_fixture.h"

namespace ar0330::test {
namespace {

using sim::host;
using sim::HostCall;
using sim::HostRecord;

// Drives the register and unregister entry points against the simulated host and judges them by
// the host's log, their result and the text they print. Both make three calls in the order ISP,
// AE, AWB, so these two arrays serve as the expected order for passing and failing runs alike. The
// parameterised suite lets one host call answer a non-zero status and expects the run to end
// there, with that status passed on and one line printed.
constexpr HostCall kRegistration[] = {HostCall::kIspReg, HostCall::kAeReg, HostCall::kAwbReg};
constexpr HostCall kUnregistration[] = {HostCall::kIspUnreg, HostCall::kAeUnreg,
                                        HostCall::kAwbUnreg};

// Reduces the log to the bare call kinds, so that a whole run compares with an expected order in
// one assertion.
std::vector<HostCall> Calls() {
    std::vector<HostCall> calls;
    for (const HostRecord &record : host().Log()) {
        calls.push_back(record.call);
    }
    return calls;
}

// The descriptor names only its library: the name and its terminator count.
void ExpectLib(const HostRecord &record, const char *name) {
    // An ASSERT in a helper leaves only the helper: the calling test goes on, but the descriptor
    // is not read when there is none.
    ASSERT_TRUE(record.hasLib) << sim::HostCallName(record.call);
    EXPECT_EQ(record.lib.s32Index, 0);
    // The terminator is part of the comparison, so a longer name with the same start fails:
    // "nolu_ae_lib" compares 12 bytes. Bytes after the terminator are not examined.
    EXPECT_EQ(std::memcmp(record.lib.acName, name, std::strlen(name) + 1), 0)
        << sim::HostCallName(record.call);
}

// Instance 0 and sensor 330 everywhere; the ISP call takes no descriptor,
// the AE and AWB calls name their libraries.
void ExpectArgumentsOfThreeCalls() {
    // Guards the indexing below; with fewer records the helper returns here.
    ASSERT_EQ(host().Log().size(), 3u);
    for (const HostRecord &record : host().Log()) {
        EXPECT_EQ(record.dev, 0);
        EXPECT_EQ(record.sensorId, 330);
    }
    EXPECT_FALSE(host().Log()[0].hasLib);
    ExpectLib(host().Log()[1], "nolu_ae_lib");
    ExpectLib(host().Log()[2], "nolu_awb_lib");
}

class RegistrationTest : public DriverTest {};

TEST_F(RegistrationTest, RegistersTheThreeTablesInOrderSilently) {
    // Starts at a value other than the expected one, so the 0 has to come from the call.
    std::int32_t result = -1;
    EXPECT_EQ(Printed([&] { result = sensor_register_callback(); }), "");
    EXPECT_EQ(result, 0);
    ASSERT_THAT(Calls(), testing::ElementsAreArray(kRegistration));
    ExpectArgumentsOfThreeCalls();

    // The host's copies of the tables outlive the registering call.
    ASSERT_TRUE(host().Sensor() && host().Ae() && host().Awb());
    // These two start uninitialised and are compared as raw memory, which works only because their
    // fillers write the whole table.
    SensorExpFunction sensor;
    AeExpFunction ae;
    cmos_init_sensor_exp_function(&sensor);
    cmos_init_ae_exp_function(&ae);
    EXPECT_EQ(std::memcmp(&*host().Sensor(), &sensor, sizeof sensor), 0);
    EXPECT_EQ(std::memcmp(&*host().Ae(), &ae, sizeof ae), 0);
    // The AWB filler writes just one slot, so this table is checked by that slot and not byte by
    // byte.
    EXPECT_NE(host().Awb()->pfn_cmos_get_awb_default, nullptr);
}

TEST_F(RegistrationTest, UnregistersInTheSameOrderWithTheSameDescriptors) {
    std::int32_t result = -1;
    EXPECT_EQ(Printed([&] { result = sensor_unregister_callback(); }), "");
    EXPECT_EQ(result, 0);
    ASSERT_THAT(Calls(), testing::ElementsAreArray(kUnregistration));
    ExpectArgumentsOfThreeCalls();
}

TEST_F(RegistrationTest, RemembersNothingBetweenCalls) {
    Printed([] {
        sensor_register_callback();
        sensor_register_callback();
        sensor_unregister_callback();
        sensor_unregister_callback();
    });
    // Four calls of three host calls each: a repeated registration is neither skipped nor refused,
    // and neither is a repeated unregistration.
    EXPECT_EQ(host().Log().size(), 12u);
}

struct FailureCase {
    HostCall failing;
    std::int32_t status;
    const char *message;
    // Length of the log when the run ends, the failing call included.
    std::size_t callsMade;
};
std::ostream &operator<<(std::ostream &out, const FailureCase &c) {
    return out << sim::HostCallName(c.failing) << " answers " << c.status;
}

class RegistrationFailureTest : public DriverTest,
                                public testing::WithParamInterface<FailureCase> {};

// The first failing host call ends the run; nothing made before it is undone.
TEST_P(RegistrationFailureTest, StopsAtTheFirstFailureAndPassesItsStatusOn) {
    const FailureCase &c = GetParam();
    host().SetStatus(c.failing, c.status);
    const bool registering = c.failing == HostCall::kIspReg || c.failing == HostCall::kAeReg ||
                             c.failing == HostCall::kAwbReg;

    // None of the cases uses status 0, so a result that was never assigned would fail the
    // comparison.
    std::int32_t result = 0;
    const std::string printed = Printed(
        [&] { result = registering ? sensor_register_callback() : sensor_unregister_callback(); });

    EXPECT_EQ(result, c.status);
    EXPECT_EQ(printed, std::string(c.message) + "\n");
    const HostCall *order = registering ? kRegistration : kUnregistration;
    // The expected log is a prefix of the full order: a failing AE registration with callsMade 2
    // leaves ISP and AE.
    const std::vector<HostCall> expected(order, order + c.callsMade);
    EXPECT_EQ(Calls(), expected);
}

// Positive statuses stand beside negative ones because anything but 0 counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    EveryHostCall, RegistrationFailureTest,
    testing::Values(
        FailureCase{HostCall::kIspReg, -1, "sensor register callback function failed!", 1},
        FailureCase{HostCall::kIspReg, 0x7FFFFFFF, "sensor register callback function failed!", 1},
        FailureCase{HostCall::kAeReg, -22, "sensor register callback function to ae lib failed!",
                    2},
        FailureCase{HostCall::kAwbReg, 5, "sensor register callback function to awb lib failed!",
                    3},
        FailureCase{HostCall::kIspUnreg, -3, "sensor unregister callback function failed!", 1},
        FailureCase{HostCall::kAeUnreg, 1, "sensor unregister callback function to ae lib failed!",
                    2},
        FailureCase{HostCall::kAwbUnreg, -100,
                    "sensor unregister callback function to awb lib failed!", 3}));

TEST_F(RegistrationTest, AFailedAeRegistrationLeavesTheIspRegistrationInPlace) {
    host().SetStatus(HostCall::kAeReg, -1);
    Printed([] { sensor_register_callback(); });
    EXPECT_TRUE(host().Sensor().has_value());
    // The AE call was made but refused, so the host holds no AE table; the AWB call was not
    // reached.
    EXPECT_FALSE(host().Ae().has_value());
    EXPECT_FALSE(host().Awb().has_value());
}

}  // namespace
}  // namespace ar0330::test

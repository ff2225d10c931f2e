// SPDX-License-Identifier: MIT
// Every step the driver performs on the bus when it starts the sensor or
// switches pixel detect, compared with the expected steps in expected/*.steps.
// A file lists the steps in order, one a line: "write 0xRRRR 0xVVVV" for a
// register write (register, then value), "pause N" for a pause of N
// milliseconds; "#" starts a comment line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "expected_data.h"
#include "exposure/ae.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::Operation;

constexpr std::int64_t kNsPerMs = 1000000;

// The expected steps of a file, one a line, comments left out.
std::string ExpectedSteps(const std::string &name) {
    return ReadExpectedData(std::string(AR0330_EXPECTED_STEPS_DIR) + "/" + name + ".steps");
}

// The register writes and pauses of a log, written as an expected file
// writes them. Only frames of 4 bytes carry a register write.
std::string PerformedSteps(const std::vector<Operation> &log) {
    std::string text;
    char line[64];
    for (const Operation &op : log) {
        if (op.op == Op::kPause) {
            const std::uint64_t ns = op.step.pauseNs;
            if (op.hasStep && ns < sim::kNsPerSecond && ns % kNsPerMs == 0) {
                std::snprintf(line, sizeof line, "pause %llu\n",
                              static_cast<unsigned long long>(ns / kNsPerMs));
            } else {
                std::snprintf(line, sizeof line, "pause %llus %lluns%s\n",
                              static_cast<unsigned long long>(ns / sim::kNsPerSecond),
                              static_cast<unsigned long long>(ns % sim::kNsPerSecond),
                              op.hasStep ? "" : " (not a valid request)");
            }
        } else if (op.op == Op::kWrite && op.bytes.size() == 4) {
            std::snprintf(line, sizeof line, "write 0x%04X 0x%04X\n",
                          op.bytes[0] | op.bytes[1] << 8, op.bytes[2] | op.bytes[3] << 8);
        } else if (op.op == Op::kWrite) {
            std::snprintf(line, sizeof line, "write of %zu bytes\n", op.bytes.size());
        } else {
            continue;
        }
        text += line;
    }
    return text;
}

struct Pinned {
    const char *name;   // test name
    const char *steps;  // expected file
    std::uint8_t mode;  // gu8SensorImageMode before the call
    void (*run)(void);
};
std::ostream &operator<<(std::ostream &out, const Pinned &p) {
    return out << p.name;
}

void PixelDetectOn() {
    cmos_set_pixel_detect(1);
}
// Off after the AE set the mode's fastest frame rate.
void PixelDetectOff() {
    AeSensorDefault ae{};
    cmos_set_fps(30.0f, &ae);
    cmos_set_pixel_detect(0);
}

const Pinned kPinned[] = {
    {"sensor_init_2M_1080p", "sensor_init_2M_1080p", IMAGE_MODE_3M_1536P, sensor_init_2M_1080p},
    {"sensor_init_3M_1296p_mipi", "sensor_init_3M_1296p_mipi", IMAGE_MODE_3M_1536P,
     sensor_init_3M_1296p_mipi},
    {"sensor_init_3M_1536p_mipi", "sensor_init_3M_1536p_mipi", IMAGE_MODE_3M_1536P,
     sensor_init_3M_1536p_mipi},
    {"sensor_init_3M_1296p", "sensor_init_3M_1296p", IMAGE_MODE_3M_1536P, sensor_init_3M_1296p},
    {"sensor_init_3M_1536p", "sensor_init_3M_1536p", IMAGE_MODE_3M_1536P, sensor_init_3M_1536p},
    {"sensor_init_mode1", "sensor_init_2M_1080p", IMAGE_MODE_2M_1080P, sensor_init},
    {"sensor_init_mode2", "sensor_init_3M_1536p", IMAGE_MODE_3M_1536P, sensor_init},
    {"sensor_init_mode3", "sensor_init_3M_1296p", IMAGE_MODE_3M_1296P, sensor_init},
    {"pixel_detect_on_mode1", "pixel_detect_on_mode1", IMAGE_MODE_2M_1080P, PixelDetectOn},
    {"pixel_detect_on_mode2", "pixel_detect_on_mode2", IMAGE_MODE_3M_1536P, PixelDetectOn},
    {"pixel_detect_on_mode3", "pixel_detect_on_mode3", IMAGE_MODE_3M_1296P, PixelDetectOn},
    {"pixel_detect_off_mode1", "pixel_detect_off_mode1", IMAGE_MODE_2M_1080P, PixelDetectOff},
    {"pixel_detect_off_mode2", "pixel_detect_off_mode2", IMAGE_MODE_3M_1536P, PixelDetectOff},
    {"pixel_detect_off_mode3", "pixel_detect_off_mode3", IMAGE_MODE_3M_1296P, PixelDetectOff},
};

class PinnedStepsTest : public BusTest, public testing::WithParamInterface<Pinned> {};

TEST_P(PinnedStepsTest, PerformsExactlyTheExpectedSteps) {
    const Pinned &p = GetParam();
    const std::size_t start = OpenBus();
    gu8SensorImageMode = p.mode;
    Printed(p.run);
    EXPECT_EQ(PerformedSteps(LogFrom(start)), ExpectedSteps(p.steps));
}

INSTANTIATE_TEST_SUITE_P(Steps, PinnedStepsTest, testing::ValuesIn(kPinned),
                         [](const testing::TestParamInfo<Pinned> &param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// Every point of every curve the driver hands the host, in each set, compared
// with the reviewed snapshot in curves/*.points. A file holds the points of
// one curve in order, sixteen a line; "#" starts a comment line.
//
// A deliberate change of the curves: run this test with
// AR0330_CURVE_SNAPSHOT_OUT set to an existing directory; it writes the curves the
// driver now makes there, in the same form. Review them against the curves'
// properties (the property tests must pass), copy them over curves/ and
// commit them on their own, saying why they changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "expected_data.h"
#include "record_bytes.h"

namespace ar0330::test {
namespace {

struct Curve {
    const char *name;  // file name and test name
    std::uint32_t wdrMode;
    std::size_t offset;  // in IspCmosDefault
    std::size_t points;
    bool wide;  // u16 points, else u8
    const char *what;
};
std::ostream &operator<<(std::ostream &out, const Curve &c) {
    return out << c.name;
}

const Curve kCurves[] = {
    {"linear_curve_a", WDR_MODE_NONE, 156, 128, false, "linear set, au8CurveA"},
    {"linear_curve_b", WDR_MODE_NONE, 284, 128, false, "linear set, au8CurveB"},
    {"linear_tone", WDR_MODE_NONE, 1024, 257, true, "linear set, stToneCurve.au16Curve"},
    {"wdr_curve_a", WDR_MODE_2TO1_HALF_RATE_FRAME, 156, 128, false, "WDR set, au8CurveA"},
    {"wdr_curve_b", WDR_MODE_2TO1_HALF_RATE_FRAME, 284, 128, false, "WDR set, au8CurveB"},
    {"wdr_short", WDR_MODE_2TO1_HALF_RATE_FRAME, 440, 33, true, "WDR set, au16ShortCurve"},
    {"wdr_long", WDR_MODE_2TO1_HALF_RATE_FRAME, 506, 257, true, "WDR set, au16LongCurve"},
    {"wdr_tone", WDR_MODE_2TO1_HALF_RATE_FRAME, 1024, 257, true, "WDR set, stToneCurve.au16Curve"},
};

constexpr std::size_t kPerLine = 16;

std::string Render(const std::vector<long> &points) {
    std::string text;
    for (std::size_t i = 0; i < points.size(); ++i) {
        text += std::to_string(points[i]);
        text += (i + 1) % kPerLine == 0 || i + 1 == points.size() ? "\n" : " ";
    }
    return text;
}

std::string Snapshot(const std::string &name) {
    return ReadExpectedData(std::string(AR0330_CURVE_SNAPSHOT_DIR) + "/" + name + ".points");
}

void WriteSnapshot(const char *dir, const Curve &c, const std::string &points) {
    const std::string path = std::string(dir) + "/" + c.name + ".points";
    std::ofstream file(path);
    ASSERT_TRUE(file.is_open()) << "cannot write " << path;
    file << "# " << c.what << ": points 0 to " << c.points - 1 << ", " << kPerLine << " a line\n"
         << points;
}

class CurveSnapshotTest : public DriverTest, public testing::WithParamInterface<Curve> {};

TEST_P(CurveSnapshotTest, EveryPointAsReviewed) {
    const Curve &c = GetParam();
    genSensorMode = c.wdrMode;
    RecordBytes<IspCmosDefault> record;
    ASSERT_EQ(cmos_get_isp_default(record.get()), 0);
    const std::string points =
        Render(c.wide ? record.U16Points(c.offset, c.points) : record.U8Points(c.offset, c.points));
    if (const char *out = std::getenv("AR0330_CURVE_SNAPSHOT_OUT")) {
        WriteSnapshot(out, c, points);
    }
    EXPECT_EQ(points, Snapshot(c.name));
}

INSTANTIATE_TEST_SUITE_P(Curves, CurveSnapshotTest, testing::ValuesIn(kCurves),
                         [](const testing::TestParamInfo<Curve> &param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ar0330::test

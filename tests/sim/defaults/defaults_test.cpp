// SPDX-License-Identifier: MIT
// defaults: the view, --json and --plot-curves against the records the driver fills
// when the test asks it directly through the tables it hands out.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "gain_steps.h"
#include "sim_fixture.h"

namespace {

using namespace ar0330::simtest;

// The document in the order it was written.
using Json = nlohmann::ordered_json;

// The value at a dotted path ("awb.astColorMatrix.0.au16Matrix"), or null.
const Json *Find(const Json &root, const std::string &path) {
    // Dots become slashes, so "awb.astColorMatrix.0.u16ColorTemp" turns into the JSON pointer
    // "/awb/astColorMatrix/0/u16ColorTemp", in which a number steps into an array. This works as
    // long as no key holds a dot or a slash itself.
    std::string pointer = "/" + path;
    std::replace(pointer.begin(), pointer.end(), '.', '/');
    const Json::json_pointer at(pointer);
    // at() throws on a missing path, so contains() is asked first. The pointer returned refers
    // into root and is good only as long as root lives.
    return root.contains(at) ? &root.at(at) : nullptr;
}

// Every number under a value, depth first (a nested array flattened).
void Numbers(const Json &v, std::vector<double> &out) {
    // A bare number yields one entry. Strings, booleans, objects and null yield none, so a value
    // of the wrong kind shows up in ExpectFields as a wrong count.
    if (v.is_number()) {
        out.push_back(v.get<double>());
    }
    if (v.is_array()) {
        for (const Json &item : v) {
            Numbers(item, out);
        }
    }
}

// --- The record layout, written from include/ar0330/types.h ---------------

enum class Type { kU8, kU16, kU32, kS32, kF32 };

// One row of the layout tables below. The offset is in bytes from the start of its own record, the
// count in elements: au16ShortCurve at 440 with 33 elements of 2 bytes ends at 506, where
// au16LongCurve begins. Rows must stand in the order of the JSON document, because the paths
// collected from them are compared in sequence.
struct FieldAt {
    const char *path;  // in the JSON document
    std::size_t offset;
    Type type;
    std::size_t count;
};

// Every named field of the four records; reserved areas are left out.
const FieldAt kIsp[] = {
    {"isp.au32Word", 0, Type::kU32, 9},
    {"isp.stRowTable.bPresent", 36, Type::kU32, 1},
    {"isp.stRowTable.au8Row", 40, Type::kU8, 112},
    {"isp.stByteCurves.bPresent", 152, Type::kU32, 1},
    {"isp.stByteCurves.au8CurveA", 156, Type::kU8, 128},
    {"isp.stByteCurves.au8CurveB", 284, Type::kU8, 128},
    {"isp.au8Block24", 412, Type::kU8, 24},
    {"isp.stWdrCurves.bPresent", 436, Type::kU32, 1},
    {"isp.stWdrCurves.au16ShortCurve", 440, Type::kU16, 33},
    {"isp.stWdrCurves.au16LongCurve", 506, Type::kU16, 257},
    {"isp.stToneCurve.bPresent", 1020, Type::kU32, 1},
    {"isp.stToneCurve.au16Curve", 1024, Type::kU16, 257},
    {"isp.au8Block8", 2340, Type::kU8, 8},
    {"isp.u32WidthLimit", 2348, Type::kU32, 1},
    {"isp.u32HeightLimit", 2352, Type::kU32, 1},
};
// The first four bytes of this record belong to no row, so nothing is compared for them.
const FieldAt kBlackLevel[] = {{"black_level.au16BlackValue", 4, Type::kU16, 4}};
// Offsets jump where bytes have no row, for example from u8Param4 at 4 to u32HalfSecondLines at 8,
// or from f32AgainAccuracy at 92 to u32DgainMax at 100. A new field needs its row at the matching
// place in the document's order as well as the right offset.
const FieldAt kAe[] = {
    {"ae.au8Ramp", 0, Type::kU8, 4},
    {"ae.u8Param4", 4, Type::kU8, 1},
    {"ae.u32HalfSecondLines", 8, Type::kU32, 1},
    {"ae.u32Param12", 12, Type::kU32, 1},
    {"ae.f32Fps", 16, Type::kF32, 1},
    {"ae.u32BaseFrameLines", 32, Type::kU32, 1},
    {"ae.u32FrameLinesLimit", 36, Type::kU32, 1},
    {"ae.u32FrameLines", 40, Type::kU32, 1},
    {"ae.u32IntTimeMax", 44, Type::kU32, 1},
    {"ae.u32IntTimeMin", 48, Type::kU32, 1},
    {"ae.u32IntTimeOuterMax", 52, Type::kU32, 1},
    {"ae.u32IntTimeOuterMin", 56, Type::kU32, 1},
    {"ae.u32IntTimeStep", 60, Type::kU32, 1},
    {"ae.f32IntTimeAccuracy", 64, Type::kF32, 1},
    {"ae.u32IntTimeParam", 68, Type::kU32, 1},
    {"ae.u32AgainMax", 72, Type::kU32, 1},
    {"ae.u32AgainMin", 76, Type::kU32, 1},
    {"ae.u32AgainOuterMax", 80, Type::kU32, 1},
    {"ae.u32AgainOuterMin", 84, Type::kU32, 1},
    {"ae.u32AgainStep", 88, Type::kU32, 1},
    {"ae.f32AgainAccuracy", 92, Type::kF32, 1},
    {"ae.u32DgainMax", 100, Type::kU32, 1},
    {"ae.u32DgainMin", 104, Type::kU32, 1},
    {"ae.u32DgainOuterMax", 108, Type::kU32, 1},
    {"ae.u32DgainOuterMin", 112, Type::kU32, 1},
    {"ae.u32DgainStep", 116, Type::kU32, 1},
    {"ae.f32DgainAccuracy", 120, Type::kF32, 1},
    {"ae.au32Param128", 128, Type::kU32, 4},
    {"ae.au32Param400", 400, Type::kU32, 2},
    {"ae.au32Param2884", 2884, Type::kU32, 2},
};
// The three colour matrix entries are 20 bytes apart (56, 76, 96): 2 bytes of colour temperature
// and nine 2-byte elements.
const FieldAt kAwb[] = {
    {"awb.u16RefColorTemp", 0, Type::kU16, 1},
    {"awb.au16RefGain", 2, Type::kU16, 4},
    {"awb.as32Param", 12, Type::kS32, 6},
    {"awb.stTable16.bPresent", 36, Type::kU32, 1},
    {"awb.stTable16.au8Value", 40, Type::kU8, 16},
    {"awb.astColorMatrix.0.u16ColorTemp", 56, Type::kU16, 1},
    {"awb.astColorMatrix.0.au16Matrix", 58, Type::kU16, 9},
    {"awb.astColorMatrix.1.u16ColorTemp", 76, Type::kU16, 1},
    {"awb.astColorMatrix.1.au16Matrix", 78, Type::kU16, 9},
    {"awb.astColorMatrix.2.u16ColorTemp", 96, Type::kU16, 1},
    {"awb.astColorMatrix.2.au16Matrix", 98, Type::kU16, 9},
};

// Element i of a field, read from the record's little-endian bytes.
double ValueAt(const std::uint8_t *record, const FieldAt &f, std::size_t i) {
    // Indexed by the value of Type, so the widths must keep the order of the enumerators, and a
    // new Type needs its entry here too.
    static constexpr std::size_t kWidth[] = {1, 2, 4, 4, 4};
    const std::size_t width = kWidth[static_cast<int>(f.type)];
    const std::uint8_t *p = record + f.offset + i * width;
    // The bytes are put together one by one, lowest first, so the record needs no alignment and
    // the host's byte order plays no part in this step. The bytes A8 00 of a kU16 field give
    // 0x00A8, which is 168.
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < width; ++b) {
        word |= static_cast<std::uint32_t>(p[b]) << (8 * b);
    }
    switch (f.type) {
        case Type::kS32:
            // The cast restores the sign before the value widens; returned as word, -1 would come
            // out as 4294967295. A double holds any 32-bit integer exactly, so the comparison
            // loses nothing.
            return static_cast<std::int32_t>(word);
        case Type::kF32: {
            // The four bytes are the float's bit pattern, not a number to convert, hence the copy
            // instead of a cast.
            float value;
            std::memcpy(&value, &word, sizeof value);
            return value;
        }
        default:
            return word;
    }
}

// The keys under a JSON object, as dotted paths down to number arrays.
void Paths(const Json &v, const std::string &prefix, std::vector<std::string> &out) {
    if (v.is_object()) {
        for (const auto &[key, member] : v.items()) {
            // At the root the prefix is empty, and the key stands alone so that no path begins
            // with a dot.
            Paths(member, prefix.empty() ? key : prefix + "." + key, out);
        }
    } else if (v.is_array() && !v.empty() && v[0].is_object()) {
        // An array counts as a list of objects when its first element is one, and each index
        // becomes a step in the path. The three colour matrices thus give astColorMatrix.0, .1 and
        // .2, spelled as in kAwb.
        for (std::size_t i = 0; i < v.size(); ++i) {
            Paths(v[i], prefix + "." + std::to_string(i), out);
        }
    } else {
        // Numbers, strings and arrays of numbers end a path here, and so does an empty array. An
        // empty object adds no path at all.
        out.push_back(prefix);
    }
}

// The four records side by side. Each is later read as raw bytes from its own start, so the table
// offsets count from the member and not from the start of this struct.
struct Filled {
    IspCmosDefault isp;
    IspBlackLevel blackLevel;
    AeSensorDefault ae;
    AwbSensorDefault awb;
};

// The records as a host fills them before the sensor starts: modes first,
// then every default, then the frame rate.
std::unique_ptr<Filled> FillRecords(std::uint16_t width, std::uint16_t height, float fps,
                                    std::uint32_t wdr) {
    // The tables of function pointers are filled first, since all further driver calls go through
    // them. The calls also leave the driver in the chosen mode, which callers rely on after this
    // returns. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
    SensorExpFunction sensor{};
    AeExpFunction ae{};
    AwbExpFunction awb{};
    EXPECT_EQ(cmos_init_sensor_exp_function(&sensor), 0);
    EXPECT_EQ(cmos_init_ae_exp_function(&ae), 0);
    EXPECT_EQ(cmos_init_awb_exp_function(&awb), 0);
    auto filled = std::make_unique<Filled>();
    // Clears every byte, so a field the driver leaves untouched reads as 0 in the comparison and
    // not as chance memory.
    std::memset(filled.get(), 0, sizeof *filled);
    sensor.pfn_sensor_global_init();
    sensor.pfn_cmos_set_wdr_mode(wdr);
    ImageModeRequest request{width, height, fps};
    EXPECT_EQ(sensor.pfn_cmos_set_image_mode(&request), 0);
    EXPECT_EQ(sensor.pfn_cmos_get_isp_default(&filled->isp), 0);
    EXPECT_EQ(sensor.pfn_cmos_get_isp_black_level(&filled->blackLevel), 0);
    EXPECT_EQ(ae.pfn_cmos_get_ae_default(&filled->ae), 0);
    EXPECT_EQ(awb.pfn_cmos_get_awb_default(&filled->awb), 0);
    // This call is handed the AE record too, so it has to follow pfn_cmos_get_ae_default, which
    // fills that record.
    ae.pfn_cmos_set_fps(fps, &filled->ae);
    return filled;
}

// N is deduced from the table, so a longer table needs no change here. A failed ASSERT leaves only
// this function; the calling test carries on with the next record.
template <std::size_t N>
void ExpectFields(const Json &root, const std::uint8_t *record, const FieldAt (&fields)[N],
                  std::vector<std::string> &checked) {
    for (const FieldAt &f : fields) {
        SCOPED_TRACE(f.path);
        // Noted before the lookup, so a missing field appears in checked but not among the
        // document's paths. After a failed ASSERT the rest of the table is not noted, and the
        // final comparison of paths then fails as well.
        checked.push_back(f.path);
        const Json *value = Find(root, f.path);
        ASSERT_NE(value, nullptr);
        std::vector<double> numbers;
        Numbers(*value, numbers);
        ASSERT_EQ(numbers.size(), f.count);
        // Numbers flattens arrays, so [5] and 5 would both count as one number. A single field
        // must be written as the bare number.
        if (f.count == 1) {
            EXPECT_TRUE(value->is_number());
        }
        // The narrowing matters for values such as 29.97: parsed as a double it differs from the
        // float 29.97f, which widens to about 29.9699993. Rounding the parsed value to float first
        // makes both sides the same.
        for (std::size_t i = 0; i < f.count; ++i) {
            // A float is written as the shortest text that reads back as it.
            const double json = f.type == Type::kF32 ? static_cast<float>(numbers[i]) : numbers[i];
            EXPECT_EQ(json, ValueAt(record, f, i)) << "element " << i;
        }
    }
}

TEST_F(SimTest, JsonHoldsEveryFieldOfTheRecordsTheDriverFills) {
    struct Case {
        const char *args;
        std::uint16_t width, height;
        float fps;
        std::uint32_t wdr;
    };
    // The last column is the driver's number for the mode named in args: 0 when --wdr is absent, 3
    // for 2to1-half and 4 for 2to1-full. The two must be changed together.
    const Case cases[] = {
        {"--size 1920x1080 --fps 30", 1920, 1080, 30.0f, 0},
        {"--size 2048x1536 --fps 25 --wdr 2to1-half", 2048, 1536, 25.0f, 3},
        {"--size 2304x1296 --fps 29.97 --wdr 2to1-full", 2304, 1296, 29.97f, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result =
            Run("defaults " + std::string(c.args) + " --json '" + Path("d.json") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // With exceptions turned off, broken JSON comes back as a discarded value, so it ends in a
        // failed assertion and not in a throw.
        const Json root = Json::parse(ReadFile(Path("d.json")), nullptr, false);
        ASSERT_FALSE(root.is_discarded());
        const std::unique_ptr<Filled> filled = FillRecords(c.width, c.height, c.fps, c.wdr);
        // The driver was asked for the WDR set: the two records differ there.
        EXPECT_EQ(filled->isp.stWdrCurves.bPresent, c.wdr != 0 ? 1u : 0u);

        // Starts with the paths that no layout table covers. The calls below append theirs, so
        // their order (isp, black_level, ae, awb) must be the document's order.
        std::vector<std::string> checked = {"schema",      "request.width",    "request.height",
                                            "request.fps", "request.wdr_mode", "image_mode"};
        ExpectFields(root, reinterpret_cast<const std::uint8_t *>(&filled->isp), kIsp, checked);
        ExpectFields(root, reinterpret_cast<const std::uint8_t *>(&filled->blackLevel), kBlackLevel,
                     checked);
        ExpectFields(root, reinterpret_cast<const std::uint8_t *>(&filled->ae), kAe, checked);
        ExpectFields(root, reinterpret_cast<const std::uint8_t *>(&filled->awb), kAwb, checked);

        EXPECT_EQ(root["schema"], "ar0330-defaults/1");
        EXPECT_EQ(root["request"]["width"], c.width);
        EXPECT_EQ(root["request"]["fps"].get<float>(), c.fps);
        EXPECT_EQ(root["request"]["wdr_mode"], c.wdr);
        // Read after FillRecords, whose direct calls have set the image mode in the driver for
        // this case.
        EXPECT_EQ(root["image_mode"], gu8SensorImageMode);
        // The gain steps, the same in every mode.
        const Json &steps = root["analog_gain_steps"];
        ASSERT_TRUE(steps.is_array());
        // An ASSERT, because the loop uses the document's length to index kGainSteps.
        ASSERT_EQ(steps.size(), std::size(kGainSteps));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const GainStep &expected = kGainSteps[i];
            EXPECT_EQ(steps[i]["index"], i);
            EXPECT_EQ(steps[i]["code"], expected.code);
            EXPECT_EQ(steps[i]["gain"], expected.gain);
            // Dividing by 1024 is exact in a double (1054 / 1024 = 1.029296875), so plain equality
            // can be asked for. The chip's factor is compared with EXPECT_DOUBLE_EQ, which allows
            // a few units in the last place.
            EXPECT_EQ(steps[i]["factor"].get<double>(), expected.gain / 1024.0);
            EXPECT_DOUBLE_EQ(steps[i]["chip_factor"].get<double>(), ChipGain(expected.code));
            for (const char *key : {"index", "code", "gain", "factor", "chip_factor"}) {
                checked.push_back("analog_gain_steps." + std::to_string(i) + "." + key);
            }
        }
        // Nothing else in the document.
        std::vector<std::string> paths;
        // Comparing whole lists catches an extra key, a missing key and a changed order at once.
        // Order survives parsing only because Json is ordered_json; the default json type sorts
        // its keys.
        Paths(root, "", paths);
        EXPECT_EQ(paths, checked);
    }
}

TEST_F(SimTest, DefaultsAreGroupedAsATuningEngineerReadsThem) {
    const Result result = Run("defaults --wdr 2to1-half");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each piece is searched for on its own, so their order in the view is not checked. In the
    // matrix row the top bit is the sign and 256 stands for 1: 0x809B is minus 0x9B, so -155, and
    // -155 / 256 = -0.605. The row's 454 - 155 - 43 adds up to 256, or 1.0.
    for (const char *text :
         {"ISP pipeline (IspCmosDefault", "Black level (IspBlackLevel",
          "AE defaults (AeSensorDefault", "AWB calibration (AwbSensorDefault",
          // a curve as its points, 16 a line
          "au16ShortCurve       33 points, 0 to 65535\n"
          "      0:     0 38406 39281 40156 41031 41907 42782 43657 44532 45407 46282 47158 "
          "48033 48908 49783 50658\n",
          "au16BlackValue       168 168 168 168 (of 4095, 12-bit data)\n",
          "u32AgainMax          8192 (8x)\n", "u16RefColorTemp      5000 K\n",
          // sign-magnitude matrix elements decoded
          " 0x01C6   454 ( 1.773) 0x809B  -155 (-0.605) 0x802B   -43 (-0.168)\n"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
    // Without --wdr the short curve's bPresent is 0, and the view must say so instead of listing
    // 33 zero points.
    EXPECT_NE(Run("defaults").out.find("au16ShortCurve       absent (bPresent 0)\n"),
              std::string::npos);
}

// The AWB gains name their channels; in WDR the ramp is marked as WDR's and
// the exposure pair follows the AE section, in linear operation neither.
TEST_F(SimTest, DefaultsLabelWhatDiffersInWdr) {
    struct Case {
        const char *wdr;
        const char *ramp;
    };
    // Both WDR modes expect the same ramp. The strings hold the column spacing and the line's end,
    // so a change to the layout of the view must be repeated here.
    for (const Case &c :
         {Case{"none", "  ramp                         au8Ramp              13 40 96 128\n"},
          Case{"2to1-half", "  ramp (WDR)                   au8Ramp              12 24 96 128\n"},
          Case{"2to1-full",
               "  ramp (WDR)                   au8Ramp              12 24 96 128\n"}}) {
        SCOPED_TRACE(c.wdr);
        const Result result = Run(std::string("defaults --wdr ") + c.wdr);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(c.ramp), std::string::npos);
        // The bracketed factors are the gains over 256: 384 / 256 = 1.500 and 458 / 256 = 1.789.
        // The line is expected in all three modes.
        EXPECT_NE(
            result.out.find("  R Gr Gb B gains (256 = 1)    au16RefGain          384 256 256 458 "
                            "(1.500 1.000 1.000 1.789)\n"),
            std::string::npos);
        const bool wdr = std::string(c.wdr) != "none";
        // Beside WDR's ramp stands linear's, and the driver's lines of that
        // second look are not shown.
        const std::size_t linear =
            result.out.find("  ramp (linear)                au8Ramp              13 40 96 128\n");
        // Found exactly when WDR is on. In linear operation the ramp's label is plain "ramp", so
        // this text must be absent.
        EXPECT_EQ(linear != std::string::npos, wdr) << result.out;
        if (wdr) {
            // The WDR ramp's text ends with its newline, so its position plus its length is the
            // start of the next line. Equality means nothing stands between the two ramps.
            EXPECT_EQ(linear, result.out.find(c.ramp) + std::string(c.ramp).size());
            EXPECT_EQ(result.out.find("[driver] linear mode"), std::string::npos);
        }
        // The leading newline ties the heading to the start of a line, so the same words inside a
        // line do not count.
        const std::size_t pair = result.out.find("\nWDR exposure pair (");
        EXPECT_EQ(pair != std::string::npos, wdr);
        if (wdr) {
            // Between the AE section and the gain steps.
            EXPECT_LT(result.out.find("au32Param2884"), pair);
            EXPECT_LT(pair, result.out.find("\nAnalog gain steps ("));
            // 1309 lines at 30 fps: the long up to 1307, the short up to
            // 1307 x 64 / ratio, truncated.
            EXPECT_NE(
                result.out.find(
                    "  longest long exposure        u32IntTimeMax        1307 lines (33.282 ms)\n"
                    "  longest short exposure       ratio 64 (1:1)       1307 lines (33.282 ms)\n"
                    "                               ratio 256 (4:1)      326 lines (8.302 ms)\n"
                    "                               ratio 1024 (16:1)    81 lines (2.063 ms)\n"
                    "    the short one's bound as cmos_get_int_time_max gives it: "
                    "(u32FrameLines - 2) x 64 / ratio\n"),
                std::string::npos)
                << result.out.substr(pair, 600);
        }
    }
}

// The short exposure's bound in the view is the one the driver gives for the
// ratio, in every image mode and at rates whose frame divides unevenly.
TEST_F(SimTest, WdrShortExposureBoundIsTheDriversForEachRatio) {
    struct Case {
        const char *args;
        std::uint16_t width, height;
        float fps;
        std::uint32_t wdr;
    };
    const Case cases[] = {
        {"--size 1920x1080 --fps 30 --wdr 2to1-half", 1920, 1080, 30.0f, 3},
        {"--size 2048x1536 --fps 25 --wdr 2to1-full", 2048, 1536, 25.0f, 4},
        {"--size 2304x1296 --fps 29.97 --wdr 2to1-half", 2304, 1296, 29.97f, 3},
        {"--size 1920x1080 --fps 1 --wdr 2to1-full", 1920, 1080, 1.0f, 4},
    };
    // Captures the ratio and the line count from rows such as "ratio 256 (4:1)      326 lines
    // (8.302 ms)". The optional s also lets a bound of a single line match.
    static const std::regex row("ratio (\\d+) \\(\\d+:1\\) +(\\d+) lines? ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const Result result = Run("defaults " + std::string(c.args));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The records are dropped; the call is made for the state it leaves in the driver.
        // pfn_cmos_get_int_time_max takes just the ratio, so size, rate and WDR mode have to be
        // set beforehand.
        FillRecords(c.width, c.height, c.fps, c.wdr);
        AeExpFunction ae{};
        ASSERT_EQ(cmos_init_ae_exp_function(&ae), 0);
        std::vector<std::uint32_t> ratios;
        // The matches point into result.out, which must stay unchanged while the loop runs. A
        // default-built iterator marks the end.
        for (auto m = std::sregex_iterator(result.out.begin(), result.out.end(), row);
             m != std::sregex_iterator(); ++m) {
            const std::uint32_t ratio = std::stoul((*m)[1]);
            std::uint32_t bound = 0;
            ae.pfn_cmos_get_int_time_max(ratio, &bound);
            EXPECT_EQ(std::stoul((*m)[2]), bound) << "ratio " << ratio;
            ratios.push_back(ratio);
        }
        // Without this check a view with no matching rows would pass, since the loop body would
        // never run. It also fixes the order of the ratios.
        EXPECT_EQ(ratios, (std::vector<std::uint32_t>{64, 256, 1024}));
    }
}

// Every step of the driver's table once, lowest first: its code, the AE's
// gain with its factor, and the chip's gain for the code.
TEST_F(SimTest, DefaultsListTheAnalogGainSteps) {
    for (const char *wdr : {"none", "2to1-full"}) {
        SCOPED_TRACE(wdr);
        const Result result = Run(std::string("defaults --wdr ") + wdr);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string head =
            "\nAnalog gain steps (cmos_calc_again rounds down to a step, cmos_update_gains writes "
            "its code to 0x3060)\n"
            "  step  code    AE gain, 1024 = 1x   on the chip\n";
        // Later searches begin at this position, so a similar line earlier in the output cannot
        // satisfy them.
        const std::size_t start = result.out.find(head);
        ASSERT_NE(start, std::string::npos);
        // The steps where the code's fine bits start over, and the ends.
        for (const char *line : {"     0  0x0000  1024 (1.000x)        1.000x\n",
                                 "     1  0x0001  1054 (1.029x)        1.032x\n",
                                 "    15  0x000F  1925 (1.880x)        1.882x\n",
                                 "    16  0x0010  2048 (2.000x)        2.000x\n",
                                 "    17  0x0012  2181 (2.130x)        2.133x\n",
                                 "    23  0x001E  3645 (3.560x)        3.556x\n",
                                 "    24  0x0020  4096 (4.000x)        4.000x\n",
                                 "    27  0x002C  6553 (6.399x)        6.400x\n",
                                 "    28  0x0030  8192 (8.000x)        8.000x\n"}) {
            EXPECT_NE(result.out.find(line, start), std::string::npos) << line;
        }
        // Every row, read back, up to the next section.
        std::istringstream in(result.out.substr(start + head.size()));
        static const std::regex step(
            " +(\\d+)  0x([0-9A-F]{4})  (\\d+) \\(([0-9.]+)x\\) +([0-9.]+)x");
        std::string line;
        std::size_t i = 0;
        std::smatch m;
        // The section ends at the first blank line. Up to there each line has to match the row
        // pattern in full, so a stray line among the steps fails the test.
        while (std::getline(in, line) && !line.empty()) {
            ASSERT_TRUE(std::regex_match(line, m, step)) << line;
            // Stops before kGainSteps is read past its end when the view prints too many rows; the
            // count after the loop catches too few.
            ASSERT_LT(i, std::size(kGainSteps));
            // The captures in m point into line, so they must be used before the next getline
            // overwrites it.
            EXPECT_EQ(std::stoul(m[1]), i);
            EXPECT_EQ(std::stoul(m[2], nullptr, 16), kGainSteps[i].code) << line;
            EXPECT_EQ(std::stoul(m[3]), kGainSteps[i].gain) << line;
            // The view prints three decimals, so rounding alone can move a factor by up to 0.0005.
            // Step 1 prints 1.029 for 1.0293.
            EXPECT_NEAR(std::stod(m[4]), kGainSteps[i].gain / 1024.0, 0.0005) << line;
            EXPECT_NEAR(std::stod(m[5]), ChipGain(kGainSteps[i].code), 0.0005) << line;
            ++i;
        }
        EXPECT_EQ(i, std::size(kGainSteps));
        EXPECT_EQ(line, "");
        ASSERT_TRUE(std::getline(in, line));
        // rfind with position 0 looks at the start of the line only, which makes it a test for a
        // prefix.
        EXPECT_EQ(line.rfind("AWB calibration (", 0), 0u) << line;
    }
}

// --- SVG ------------------------------------------------------------------

// Well-formed XML as far as these charts go: one root, balanced tags, quoted
// attributes, escaped text. Returns an empty string or what is wrong.
std::string XmlProblem(const std::string &x) {
    // Names of the elements still open, innermost last. A closing tag has to match the last one.
    std::vector<std::string> open;
    int roots = 0;
    std::size_t i = 0;
    if (x.rfind("<?xml", 0) == 0) {
        i = x.find("?>");
        if (i == std::string::npos) {
            return "unterminated declaration";
        }
        i += 2;
    }
    // At the top of each round i stands on a character of text or on the '<' of a tag. There is no
    // case for comments, CDATA or a DOCTYPE, which would be taken for ordinary tags; a chart that
    // starts using them needs one.
    while (i < x.size()) {
        if (x[i] != '<') {
            if (x[i] == '&') {
                // With no semicolon left, semi is npos, and substr yields either the rest of the
                // text or nothing. Neither equals one of the four entities, so a bare ampersand is
                // reported.
                const std::size_t semi = x.find(';', i);
                const std::string entity = x.substr(i, semi - i + 1);
                if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" &&
                    entity != "&quot;") {
                    return "bad entity at " + std::to_string(i);
                }
            } else if (open.empty() && !std::isspace(static_cast<unsigned char>(x[i]))) {
                return "text outside the root at " + std::to_string(i);
            }
            ++i;
            continue;
        }
        // The tag ends at the first '>', even inside a quoted value, so attribute values must
        // write that character as &gt;.
        const std::size_t end = x.find('>', i);
        if (end == std::string::npos) {
            return "unterminated tag at " + std::to_string(i);
        }
        std::string tag = x.substr(i + 1, end - i - 1);
        i = end + 1;
        if (tag.find('<') != std::string::npos) {
            return "'<' inside a tag: " + tag;
        }
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                return "unbalanced </" + tag.substr(1) + ">";
            }
            open.pop_back();
            continue;
        }
        const bool empty = tag.back() == '/';
        if (empty) {
            tag.pop_back();
        }
        // A tag without attributes has no separator; min turns the npos into the tag's length, and
        // the attribute loop is then skipped.
        const std::size_t nameEnd = std::min(tag.find_first_of(" \n"), tag.size());
        const std::string name = tag.substr(0, nameEnd);
        // Attributes: name="value" pairs.
        std::size_t a = nameEnd;
        while (a < tag.size()) {
            while (a < tag.size() && std::isspace(static_cast<unsigned char>(tag[a]))) {
                ++a;
            }
            if (a == tag.size()) {
                break;
            }
            // From a, the name runs up to =" and the value up to the next quote. In a tag with a
            // b="1" the name part is "a b", and the space in it gives away that a has no value.
            // The name is cut out only once a closing quote is found, so eq is a real position by
            // then.
            const std::size_t eq = tag.find("=\"", a);
            const std::size_t close = eq == std::string::npos ? eq : tag.find('"', eq + 2);
            if (close == std::string::npos ||
                tag.substr(a, eq - a).find_first_of(" \"") != std::string::npos) {
                return "bad attribute in <" + name + ">";
            }
            a = close + 1;
        }
        // The counter moves only when no element is open, so it counts top-level elements,
        // including one that closes itself.
        if (open.empty() && ++roots > 1) {
            return "more than one root";
        }
        if (!empty) {
            open.push_back(name);
        }
    }
    // Text without any element ends here too: roots is still 0, and the message reads "unclosed
    // <>".
    return open.empty() && roots == 1 ? "" : "unclosed <" + (open.empty() ? "" : open.back()) + ">";
}

// Where xmllint is installed it has the last word on the file too.
void ExpectWellFormed(const std::string &path) {
    EXPECT_EQ(XmlProblem(ReadFile(path)), "") << path;
    // command -v exits with 0 when the tool is found. Elsewhere the check by XmlProblem stands
    // alone, so the test does not depend on the tool.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << path;
    }
}

int Count(const std::string &text, const std::string &what) {
    int count = 0;
    // The search resumes one character after each hit, so overlapping occurrences would be counted
    // separately. The tag openings searched for here cannot overlap.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(SimTest, CurvesChartHoldsOnePathPerToneCurve) {
    struct Case {
        const char *wdr;
        int curves;
    };
    for (const Case &c : {Case{"none", 1}, Case{"2to1-half", 3}, Case{"2to1-full", 3}}) {
        SCOPED_TRACE(c.wdr);
        const Result result =
            Run(std::string("defaults --wdr ") + c.wdr + " --plot-curves '" + Path("c.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string svg = ReadFile(Path("c.svg"));
        ExpectWellFormed(Path("c.svg"));
        EXPECT_EQ(Count(svg, "<path class=\"curve\""), c.curves);
        // Beside them only the gain steps' panel: the chip's gains, a marker
        // a step and one in its legend.
        EXPECT_EQ(Count(svg, "<path "), c.curves + 1 + 29 + 1);
        EXPECT_EQ(Count(svg, "<path class=\"step\""), 29);
        for (const char *label :
             {"input, % of full scale", "output, % of full scale", ">100</text>"}) {
            EXPECT_NE(svg.find(label), std::string::npos) << label;
        }
        EXPECT_NE(svg.find(c.curves == 1 ? "linear gamma" : "WDR long exposure"),
                  std::string::npos);
    }
}

TEST_F(SimTest, ExposureChartHasAxesAndBothWdrExposures) {
    for (const char *wdr : {"none", "2to1-full"}) {
        SCOPED_TRACE(wdr);
        const Result result = Run(std::string("--frames 20 --scene step:5:20000 --wdr ") + wdr +
                                  " --plot '" + Path("p.svg") + "'");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string svg = ReadFile(Path("p.svg"));
        ExpectWellFormed(Path("p.svg"));
        // Scene decades from 1 to 100000 lux on the log scale.
        for (const char *tick : {">1</text>", ">10</text>", ">100000</text>", ">1x</text>",
                                 ">2x</text>", "scene brightness, lux", ">frame</text>"}) {
            EXPECT_NE(svg.find(tick), std::string::npos) << tick;
        }
        const bool both = std::string(wdr) != "none";
        // The short exposure's label must appear in WDR and be absent in linear operation. The
        // number of traces goes with it, 8 against 6.
        EXPECT_EQ(svg.find("short (0x3012)") != std::string::npos, both);
        EXPECT_EQ(Count(svg, "<path class=\"trace\""), both ? 8 : 6);
    }
}

// --- Bad input --------------------------------------------------------------

TEST_F(SimTest, DefaultsRejectBadInputAndUnwritableFiles) {
    for (const char *args :
         {"defaults --size 4000x3000", "defaults --plot-curves c.svg --fps 60",
          "defaults --json d.json --wdr 4to1", "defaults --expect", "defaults --plot-curves",
          "defaults --json ''", "script --json d.json", "defaults --frames 2", "defaults d.json"}) {
        const Result result = Run(args);
        // Exit code 2 stands for a refused command line, while the file errors further down expect
        // 1. Either way the message is a single line.
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_EQ(LineCount(result.err), 1) << args << ": " << result.err;
    }
    // A folder that does not exist, and a name that is a folder: reported with
    // the path, and nothing left under the name or beside it.
    ASSERT_EQ(std::system(("mkdir '" + Path("taken.svg") + "'").c_str()), 0);
    struct Case {
        std::string option, path, more;
    };
    for (const Case &c : {Case{"defaults --json", Path("missing/d.json"), ""},
                          Case{"defaults --plot-curves", Path("taken.svg"), ""},
                          Case{"run --plot", Path("missing/p.svg"), " --frames 2"},
                          Case{"run --csv", Path("taken.svg"), " --frames 2"}}) {
        const Result result = Run(c.option + " '" + c.path + "'" + c.more);
        EXPECT_EQ(result.exitCode, 1) << c.option;
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("cannot write '" + c.path + "'"), std::string::npos)
            << result.err;
    }
    // The listing shows that the folder "missing" was not created and that no partly written file
    // stays beside the target. The next line checks that nothing was put inside the folder either.
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err", "out", "taken.svg"}));
    EXPECT_EQ(Entries(Path("taken.svg")), std::vector<std::string>{});
}

}  // namespace

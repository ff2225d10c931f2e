// SPDX-License-Identifier: MIT
#include "defaults_json.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "ar0330/ar0330.h"
#include "ar0330_chip.h"
#include "decimal.h"
#include "sensor/again_table.h"

namespace ar0330::simcli {
namespace {

// Keys in the order the schema lists them.
using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float.
Json Value(float value) {
    // Widening the float straight to double would carry its rounding error into the document: 0.1f
    // would be dumped as 0.10000000149011612. Going through the short text and back gives the
    // double nearest to 0.1, which the library writes as 0.1.
    return std::strtod(sim::ShownNumber(value).c_str(), nullptr);
}

// Takes what is not a float, such as the integers of the records. For a float argument overload
// resolution prefers the plain function above, so Array can call Value on elements of either kind.
template <typename T>
Json Value(T value) {
    return value;
}

// The array is taken by reference, so its length comes from its type and a resized field is
// written in full with no count to update. It handles one dimension; Isp therefore builds the
// two-dimensional row table row by row.
template <typename T, std::size_t N>
Json Array(const T (&values)[N]) {
    Json array = Json::array();
    for (const T &value : values) {
        array.push_back(Value(value));
    }
    return array;
}

// Points and rows are written whatever bPresent says, so a reader of the JSON has to test the flag
// before using them. The text report prints "absent" in place of a curve's points.
Json Isp(const IspCmosDefault &isp) {
    Json rows = Json::array();
    for (const auto &row : isp.stRowTable.au8Row) {
        rows.push_back(Array(row));
    }
    // The library makes an object of a brace list only if every element is a pair that starts with
    // a string. One entry without its key would turn the whole list into an array.
    return {
        {"au32Word", Array(isp.au32Word)},
        {"stRowTable", {{"bPresent", isp.stRowTable.bPresent}, {"au8Row", rows}}},
        {"stByteCurves",
         {{"bPresent", isp.stByteCurves.bPresent},
          {"au8CurveA", Array(isp.stByteCurves.au8CurveA)},
          {"au8CurveB", Array(isp.stByteCurves.au8CurveB)}}},
        {"au8Block24", Array(isp.au8Block24)},
        {"stWdrCurves",
         {{"bPresent", isp.stWdrCurves.bPresent},
          {"au16ShortCurve", Array(isp.stWdrCurves.au16ShortCurve)},
          {"au16LongCurve", Array(isp.stWdrCurves.au16LongCurve)}}},
        {"stToneCurve",
         {{"bPresent", isp.stToneCurve.bPresent}, {"au16Curve", Array(isp.stToneCurve.au16Curve)}}},
        {"au8Block8", Array(isp.au8Block8)},
        {"u32WidthLimit", isp.u32WidthLimit},
        {"u32HeightLimit", isp.u32HeightLimit},
    };
}

// Real fields have to pass through Value. Given directly, they would be widened and show the
// digits of the float's rounding error.
Json Ae(const AeSensorDefault &ae) {
    return {
        {"au8Ramp", Array(ae.au8Ramp)},
        {"u8Param4", ae.u8Param4},
        {"u32HalfSecondLines", ae.u32HalfSecondLines},
        {"u32Param12", ae.u32Param12},
        {"f32Fps", Value(ae.f32Fps)},
        {"u32BaseFrameLines", ae.u32BaseFrameLines},
        {"u32FrameLinesLimit", ae.u32FrameLinesLimit},
        {"u32FrameLines", ae.u32FrameLines},
        {"u32IntTimeMax", ae.u32IntTimeMax},
        {"u32IntTimeMin", ae.u32IntTimeMin},
        {"u32IntTimeOuterMax", ae.u32IntTimeOuterMax},
        {"u32IntTimeOuterMin", ae.u32IntTimeOuterMin},
        {"u32IntTimeStep", ae.u32IntTimeStep},
        {"f32IntTimeAccuracy", Value(ae.f32IntTimeAccuracy)},
        {"u32IntTimeParam", ae.u32IntTimeParam},
        {"u32AgainMax", ae.u32AgainMax},
        {"u32AgainMin", ae.u32AgainMin},
        {"u32AgainOuterMax", ae.u32AgainOuterMax},
        {"u32AgainOuterMin", ae.u32AgainOuterMin},
        {"u32AgainStep", ae.u32AgainStep},
        {"f32AgainAccuracy", Value(ae.f32AgainAccuracy)},
        {"u32DgainMax", ae.u32DgainMax},
        {"u32DgainMin", ae.u32DgainMin},
        {"u32DgainOuterMax", ae.u32DgainOuterMax},
        {"u32DgainOuterMin", ae.u32DgainOuterMin},
        {"u32DgainStep", ae.u32DgainStep},
        {"f32DgainAccuracy", Value(ae.f32DgainAccuracy)},
        {"au32Param128", Array(ae.au32Param128)},
        {"au32Param400", Array(ae.au32Param400)},
        {"au32Param2884", Array(ae.au32Param2884)},
    };
}

// Matrix words go out raw, in sign-magnitude form: 0x8040 is written as 32832, where the text
// report shows -64.
Json Awb(const AwbSensorDefault &awb) {
    Json matrices = Json::array();
    for (const AwbColorMatrix &m : awb.astColorMatrix) {
        matrices.push_back({{"u16ColorTemp", m.u16ColorTemp}, {"au16Matrix", Array(m.au16Matrix)}});
    }
    return {
        {"u16RefColorTemp", awb.u16RefColorTemp},
        {"au16RefGain", Array(awb.au16RefGain)},
        {"as32Param", Array(awb.as32Param)},
        {"stTable16",
         {{"bPresent", awb.stTable16.bPresent}, {"au8Value", Array(awb.stTable16.au8Value)}}},
        {"astColorMatrix", matrices},
    };
}

// The driver's analog gain steps: the AE's gain, its factor, the code for
// the sensor and the chip's gain for that code.
Json GainSteps() {
    Json steps = Json::array();
    for (std::size_t i = 0; i < kAgainSteps; ++i) {
        const AgainStep &step = kAgainTable[i];
        // The braces in double{...} force a real division, so a gain of one and a half units gives
        // 1.5 and not 1. chip_factor is worked out from the code alone, independently of the
        // table's gain, so the two factors can be compared.
        steps.push_back({{"index", i},
                         {"code", step.code},
                         {"gain", step.gain},
                         {"factor", step.gain / double{AR0330_AE_GAIN_UNIT}},
                         {"chip_factor", sim::chip::AnalogGainOfCode(step.code)}});
    }
    return steps;
}

}  // namespace

std::string DefaultsJson(const Request &r, const HostSide &h) {
    // The double braces around au16BlackValue matter: with a single pair the library would see a
    // string and an array and build a two-element array, not an object.
    const Json document = {
        {"schema", "ar0330-defaults/1"},
        {"request",
         {{"width", r.width},
          {"height", r.height},
          {"fps", Value(r.fps)},
          {"wdr_mode", r.wdrMode}}},
        {"image_mode", h.imageMode},
        {"isp", Isp(h.isp)},
        {"black_level", {{"au16BlackValue", Array(h.blackLevel.au16BlackValue)}}},
        {"ae", Ae(h.aeDefault)},
        {"awb", Awb(h.awbDefault)},
        {"analog_gain_steps", GainSteps()},
    };
    return document.dump(2) + "\n";
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include "ar0330/ar0330.h"
#include "state/state.h"
#include "tuning/isp_tables.h"

extern "C" {

// Copies compile-time tuning tables into structures the caller owns; the linear or WDR set is
// picked from genSensorMode at the moment of the call, so a later mode change shows only after
// another call.
std::int32_t cmos_get_isp_default(IspCmosDefault *pstDef) {
    using namespace ar0330::tuning;
    if (pstDef == nullptr) {
        std::puts("null pointer when get isp default value!");
        return -1;
    }
    // In linear mode nothing below writes stWdrCurves, so this clearing is what leaves its
    // bPresent at 0.
    std::memset(pstDef, 0, sizeof *pstDef);
    const bool wdr = ar0330::IsWdr(genSensorMode);
    const IspSet &set = wdr ? kIspSetWdr : kIspSetLinear;
    // The destination sets the length, so set.words must hold at least as many bytes.
    std::memcpy(pstDef->au32Word, set.words, sizeof pstDef->au32Word);
    pstDef->stRowTable = set.rowTable;
    pstDef->stByteCurves = set.byteCurves;
    std::memcpy(pstDef->au8Block24, set.block24.bytes, sizeof pstDef->au8Block24);
    pstDef->stToneCurve = set.toneCurve;
    if (wdr) {
        pstDef->stWdrCurves = kWdrCurves;
    }
    std::memcpy(pstDef->au8Block8, kBlock8, sizeof pstDef->au8Block8);
    pstDef->u32WidthLimit = kWidthLimit;
    pstDef->u32HeightLimit = kHeightLimit;
    return 0;
}

// Does not read genSensorMode, so a fetched result stays valid across mode changes.
std::int32_t cmos_get_isp_black_level(IspBlackLevel *pstBlackLevel) {
    if (pstBlackLevel == nullptr) {
        std::puts("null pointer when get isp black level value!");
        return -1;
    }
    *pstBlackLevel = ar0330::tuning::kBlackLevel;
    return 0;
}

}  // extern "C"

// SPDX-License-Identifier: MIT
#include "exposure/sync_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ar0330/ar0330.h"
#include "state/state.h"

namespace {

using ar0330::sync::EntryLayout;

// The header and the fixed fields of the entries in use; values stay as the
// AE callbacks left them, and entries beyond the count keep their content.
template <std::size_t N>
void Build(SnsRegsInfo &table, const EntryLayout (&layout)[N]) {
    table.u32BusKind = ar0330::sync::kBusKindI2c;
    table.u32EntryCount = N;
    table.u8DelayWindow = ar0330::sync::kDelayWindowFrames;
    for (std::size_t i = 0; i < N; ++i) {
        SnsRegEntry &entry = table.astEntries[i];
        entry.bWrite = 1;
        entry.u8FrameDelay = layout[i].frameDelay;
        entry.u8BusAddr = sensor_i2c_addr;
        entry.u32Register = layout[i].reg;
        entry.u32RegisterBytes = sensor_addr_byte;
        entry.u32ValueBytes = sensor_data_byte;
    }
}

void FlagChanges(SnsRegsInfo &table, const SnsRegsInfo &handedOut, bool wdr) {
    // The count is exported state: never walk past the entries that exist.
    const std::uint32_t count =
        std::min<std::uint32_t>(table.u32EntryCount, AR0330_SNS_REG_ENTRIES);
    for (std::uint32_t i = 0; i < count; ++i) {
        table.astEntries[i].bWrite =
            table.astEntries[i].u32Value != handedOut.astEntries[i].u32Value ? 1 : 0;
    }
    // Both exposures of a WDR pair are written every frame, changed or not.
    if (wdr) {
        table.astEntries[ar0330::sync::kIntTimeEntry].bWrite = 1;
        table.astEntries[ar0330::sync::kSecondIntTimeEntry].bWrite = 1;
    }
}

}  // namespace

extern "C" {

std::int32_t cmos_get_sns_regs_info(SnsRegsInfo *pstRegsInfo) {
    const bool wdr = ar0330::IsWdr(genSensorMode);
    if (bSnsRegsInfoInit == 0) {
        if (wdr) {
            Build(g_stSnsRegsInfo, ar0330::sync::kWdrEntries);
        } else {
            Build(g_stSnsRegsInfo, ar0330::sync::kLinearEntries);
        }
        bSnsRegsInfoInit = 1;
    } else {
        FlagChanges(g_stSnsRegsInfo, g_stPreSnsRegsInfo, wdr);
    }

    if (pstRegsInfo == nullptr) {
        std::puts("null pointer when get sns reg info!");
        return -1;
    }
    std::memcpy(pstRegsInfo, &g_stSnsRegsInfo, sizeof g_stSnsRegsInfo);
    std::memcpy(&g_stPreSnsRegsInfo, &g_stSnsRegsInfo, sizeof g_stSnsRegsInfo);
    return 0;
}

}  // extern "C"

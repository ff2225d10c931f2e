// SPDX-License-Identifier: MIT
// Helpers for the exposure tests: a snapshot of every piece of driver state
// the exposure path touches, and the offsets of the AE record they read.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver_fixture.h"
#include "record_bytes.h"

namespace ar0330::test {

// The registers of the sync table, as the host sees them.
inline constexpr std::uint32_t kRegIntTime = 0x3012;
inline constexpr std::uint32_t kRegAgain = 0x3060;
inline constexpr std::uint32_t kRegDgain = 0x305E;
inline constexpr std::uint32_t kRegFrameLength = 0x300A;

// Everything the exposure callbacks may change.
struct ExposureState {
    SnsRegsInfo table;
    SnsRegsInfo handedOut;
    std::uint32_t frameLines;
    std::uint32_t baseFrameLines;
    std::uint32_t tableBuilt;
    std::uint32_t wdrFirstIntTime;
    std::uint32_t wdrMode;
    std::uint8_t imageMode;

    static ExposureState Take() {
        ExposureState s;
        std::memcpy(&s.table, &g_stSnsRegsInfo, sizeof s.table);
        std::memcpy(&s.handedOut, &g_stPreSnsRegsInfo, sizeof s.handedOut);
        s.frameLines = gu32FrameLines;
        s.baseFrameLines = gu32BaseFrameLines;
        s.tableBuilt = bSnsRegsInfoInit;
        s.wdrFirstIntTime = bWdrFirstIntTime;
        s.wdrMode = genSensorMode;
        s.imageMode = gu8SensorImageMode;
        return s;
    }
};

inline bool operator==(const ExposureState &a, const ExposureState &b) {
    return std::memcmp(&a.table, &b.table, sizeof a.table) == 0 &&
           std::memcmp(&a.handedOut, &b.handedOut, sizeof a.handedOut) == 0 &&
           a.frameLines == b.frameLines && a.baseFrameLines == b.baseFrameLines &&
           a.tableBuilt == b.tableBuilt && a.wdrFirstIntTime == b.wdrFirstIntTime &&
           a.wdrMode == b.wdrMode && a.imageMode == b.imageMode;
}

// Offsets of AeSensorDefault fields the tests read back.
namespace ae_offset {
inline constexpr std::size_t kHalfSecondLines = 8;
inline constexpr std::size_t kFps = 16;
inline constexpr std::size_t kBaseFrameLines = 32;
inline constexpr std::size_t kFrameLinesLimit = 36;
inline constexpr std::size_t kFrameLines = 40;
inline constexpr std::size_t kIntTimeMax = 44;
}  // namespace ae_offset

// Indices of the entries flagged for writing, within the entry count.
inline std::vector<std::uint32_t> Flagged(const SnsRegsInfo &table) {
    std::vector<std::uint32_t> flagged;
    for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
        if (table.astEntries[i].bWrite != 0) {
            flagged.push_back(i);
        }
    }
    return flagged;
}

inline std::vector<std::uint32_t> Values(const SnsRegsInfo &table) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
        values.push_back(table.astEntries[i].u32Value);
    }
    return values;
}

inline std::vector<std::uint32_t> Registers(const SnsRegsInfo &table) {
    std::vector<std::uint32_t> registers;
    for (std::uint32_t i = 0; i < table.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
        registers.push_back(table.astEntries[i].u32Register);
    }
    return registers;
}

}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// The entries of the register sync table g_stSnsRegsInfo: which register
// each one carries in linear and in WDR operation. The AE callbacks store
// values in them; cmos_get_sns_regs_info builds and flags them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ar0330/types.h"
#include "sensor/registers.h"

namespace ar0330 {

namespace sync {

struct EntryLayout {
    std::uint16_t reg;
    std::uint8_t frameDelay;
};

// The table's header: the entries go out on the sensor's i2c bus, and the
// delay window handed to the host, in frames, holds every entry's delay.
inline constexpr std::uint32_t kBusKindI2c = 0;
inline constexpr std::uint8_t kDelayWindowFrames = 2;

inline constexpr std::size_t kIntTimeEntry = 0;
inline constexpr std::size_t kAgainEntry = 1;
inline constexpr std::size_t kDgainEntry = 2;
// WDR only: the second exposure of a frame pair.
inline constexpr std::size_t kSecondIntTimeEntry = 3;

inline constexpr EntryLayout kLinearEntries[] = {
    {reg::kCoarseIntegTime, 0},
    {reg::kAnalogGain, 0},
    {reg::kDigitalGain, 0},
    {reg::kFrameLengthLines, 0},
};

// A WDR frame pair has two exposures, each with its integration time; the
// host writes the second one frame after the first.
inline constexpr EntryLayout kWdrEntries[] = {
    {reg::kCoarseIntegTime, 0}, {reg::kAnalogGain, 0},       {reg::kDigitalGain, 0},
    {reg::kCoarseIntegTime, 1}, {reg::kFrameLengthLines, 0},
};

inline constexpr std::uint32_t kLinearEntryCount = sizeof kLinearEntries / sizeof kLinearEntries[0];
inline constexpr std::uint32_t kWdrEntryCount = sizeof kWdrEntries / sizeof kWdrEntries[0];

constexpr std::size_t FrameLengthEntry(bool wdr) {
    return wdr ? kWdrEntryCount - 1 : kLinearEntryCount - 1;
}

template <std::size_t N>
constexpr bool DelaysWithinWindow(const EntryLayout (&layout)[N]) {
    for (const EntryLayout &entry : layout) {
        if (entry.frameDelay >= kDelayWindowFrames) {
            return false;
        }
    }
    return true;
}

static_assert(DelaysWithinWindow(kLinearEntries) && DelaysWithinWindow(kWdrEntries));
static_assert(kWdrEntryCount <= AR0330_SNS_REG_ENTRIES && kLinearEntryCount < kWdrEntryCount);
static_assert(kLinearEntries[kIntTimeEntry].reg == reg::kCoarseIntegTime &&
              kWdrEntries[kIntTimeEntry].reg == reg::kCoarseIntegTime);
static_assert(kLinearEntries[kAgainEntry].reg == reg::kAnalogGain &&
              kWdrEntries[kAgainEntry].reg == reg::kAnalogGain);
static_assert(kLinearEntries[kDgainEntry].reg == reg::kDigitalGain &&
              kWdrEntries[kDgainEntry].reg == reg::kDigitalGain);
static_assert(kWdrEntries[kSecondIntTimeEntry].reg == reg::kCoarseIntegTime);
static_assert(kLinearEntries[FrameLengthEntry(false)].reg == reg::kFrameLengthLines &&
              kWdrEntries[FrameLengthEntry(true)].reg == reg::kFrameLengthLines);

}  // namespace sync
}  // namespace ar0330

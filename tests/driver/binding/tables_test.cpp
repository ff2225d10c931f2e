// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"
#include "exposure/ae.h"
#include "tuning/awb.h"

namespace ar0330::test {
namespace {

using Slot = void (*)();

// Checks the three functions that fill the callback tables by viewing a table as a plain array of
// function pointers and comparing it slot by slot. Tables are filled with 0xA5 first, so a slot
// that the filler skips shows up as neither a callback nor null.
template <typename Table>
const Slot *Slots(const Table &table) {
    return reinterpret_cast<const Slot *>(&table);
}

// Gives callbacks of different signatures one common type. The converted pointers are only
// compared, not called.
template <typename F>
Slot AsSlot(F *function) {
    return reinterpret_cast<Slot>(function);
}

// Each filler overwrites a table whose bytes are all non-zero.
template <typename Table>
Table Dirty() {
    Table table;
    std::memset(&table, 0xA5, sizeof table);
    return table;
}

TEST(TablesTest, SensorTableHoldsTheNineCallbacksInSlotOrder) {
    SensorExpFunction table = Dirty<SensorExpFunction>();
    EXPECT_EQ(cmos_init_sensor_exp_function(&table), 0);
    const Slot expected[] = {
        AsSlot(sensor_init),
        AsSlot(sensor_exit),
        AsSlot(sensor_global_init),
        AsSlot(cmos_set_image_mode),
        AsSlot(cmos_set_wdr_mode),
        AsSlot(cmos_get_isp_default),
        AsSlot(cmos_get_isp_black_level),
        AsSlot(cmos_get_sns_regs_info),
        AsSlot(cmos_set_pixel_detect),
    };
    // Ties the list to the table's size: a member added to the table stops the build until it is
    // listed here.
    static_assert(sizeof expected == sizeof table);
    for (std::size_t slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(Slots(table)[slot], expected[slot]) << "slot " << slot + 1;
    }
}

TEST(TablesTest, AeTableLeavesSlotsSevenAndNineEmpty) {
    AeExpFunction table = Dirty<AeExpFunction>();
    EXPECT_EQ(cmos_init_ae_exp_function(&table), 0);
    // The two nulls must really be written, since the table held 0xA5 bytes before the call.
    const Slot expected[] = {
        AsSlot(cmos_get_ae_default),
        AsSlot(cmos_set_fps),
        AsSlot(cmos_set_frame_lines),
        AsSlot(cmos_update_int_time),
        AsSlot(cmos_update_gains),
        AsSlot(cmos_calc_again),
        nullptr,
        AsSlot(cmos_get_int_time_max),
        nullptr,
    };
    static_assert(sizeof expected == sizeof table);
    for (std::size_t slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(Slots(table)[slot], expected[slot]) << "slot " << slot + 1;
    }
}

TEST(TablesTest, AwbFillerWritesOnlyItsOneSlot) {
    // The bytes directly behind the table reveal a filler that writes more than the table holds.
    struct {
        AwbExpFunction table;
        unsigned char after[16];
    } buffer;
    std::memset(&buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(cmos_init_awb_exp_function(&buffer.table), 0);
    EXPECT_EQ(Slots(buffer.table)[0], AsSlot(cmos_get_awb_default));
    for (unsigned char byte : buffer.after) {
        EXPECT_EQ(byte, 0xA5);
    }
}

}  // namespace
}  // namespace ar0330::test

// SPDX-License-Identifier: MIT
// The simulated AR0330 through its own interface: power-on, the wire, the soft
// reset, what is left set and the gains. The expected values are the chip's,
// written out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ar0330_chip.h"

namespace ar0330::test {
namespace {

using sim::chip::Chip;
using sim::chip::RegisterWrite;
using Writes = std::vector<RegisterWrite>;

// Being set means having been written, not holding a nonzero value: 0x3000 and 0x305E power on
// nonzero, yet Written is false for both and LeftSet is empty.
TEST(ChipTest, AnswersAtItsAddressWithItsPowerOnValues) {
    // The write address is the seven-bit device address shifted left by one with the read/write
    // bit clear, so 0x10 becomes 0x20.
    EXPECT_EQ(sim::chip::kDeviceAddress, 0x10);
    EXPECT_EQ(sim::chip::kWriteAddress, 0x20);

    const Chip chip;
    const struct {
        std::uint16_t address;
        std::uint16_t value;
    } powerOn[] = {{0x3000, 0x2604}, {0x305E, 0x0080}, {0x301A, 0x0000}, {0x3012, 0x0000},
                   {0x300A, 0x0000}, {0x3060, 0x0000}, {0x0000, 0x0000}, {0xFFFE, 0x0000}};
    for (const auto &reg : powerOn) {
        EXPECT_EQ(chip.Register(reg.address), reg.value) << std::hex << reg.address;
        EXPECT_FALSE(chip.Written(reg.address));
    }
    EXPECT_TRUE(chip.LeftSet().empty());
    EXPECT_FALSE(chip.Streaming());
    EXPECT_EQ(chip.DigitalGain(), 0x0080);

    // The constructor's argument replaces the default version, and both the register at 0x3000 and
    // Version() must report it.
    const Chip other(0x2605);
    EXPECT_EQ(other.Register(0x3000), 0x2605);
    EXPECT_EQ(other.Version(), 0x2605);
}

TEST(ChipTest, WritesAndReadsAsOnTheWireWithAutoIncrement) {
    Chip chip;
    // Address, two values, a dangling byte.
    const std::uint8_t write[] = {0x30, 0x12, 0x05, 0x14, 0x01, 0x02, 0xAA};
    Writes made;
    // Bytes go high first: 0x30 0x12 selects 0x3012, 0x05 0x14 store 0x0514 there, and 0x01 0x02
    // store 0x0102 at 0x3014. The lone 0xAA has no low byte, so it is dropped, and 0x3016 is
    // neither changed nor reported in `made`.
    chip.WireWrite(write, sizeof write, &made);
    EXPECT_EQ(made, (Writes{{0x3012, 0x0514}, {0x3014, 0x0102}}));
    EXPECT_EQ(chip.Register(0x3012), 0x0514);
    EXPECT_EQ(chip.Register(0x3014), 0x0102);
    EXPECT_EQ(chip.Register(0x3016), 0x0000);

    // The pointer stands after the last register written.
    chip.WireWrite(write, 2);  // address only: sets the pointer, writes nothing
    EXPECT_EQ(chip.WriteCount(0x3012), 1u);
    std::uint8_t read[5] = {};
    // Five bytes cover 0x3012 and 0x3014 whole and only the high byte of 0x3016, so the read ends
    // in the middle of a register.
    chip.WireRead(read, sizeof read);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 5),
              (std::vector<std::uint8_t>{0x05, 0x14, 0x01, 0x02, 0x00}));
    // The half-read value moved the pointer on: next comes 0x3018.
    const std::uint8_t at301A[] = {0x30, 0x1A, 0x00, 0x04};
    // Puts a nonzero low byte at 0x301A to tell it from its zero neighbours. Bit 0 is clear, so
    // this is no soft reset. The write also moves the pointer past 0x301A, hence the address-only
    // write to 0x3018 that follows.
    chip.WireWrite(at301A, sizeof at301A);
    const std::uint8_t at3018[] = {0x30, 0x18};
    chip.WireWrite(at3018, sizeof at3018);
    chip.WireRead(read, 1);
    // The one-byte read before this used up 0x3018, so this one must return 0x301A, 0x00 0x04. A
    // pointer still on 0x3018 would give 0x04 nowhere.
    chip.WireRead(read, 2);
    EXPECT_EQ(read[0], 0x00);
    EXPECT_EQ(read[1], 0x04);

    // A short write is nothing at all; the address wraps at the top.
    chip.WireWrite(write, 1);
    // The second value belongs at 0xFFFE + 2, which in 16 bits is 0x0000.
    const std::uint8_t top[] = {0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78};
    chip.WireWrite(top, sizeof top);
    EXPECT_EQ(chip.Register(0xFFFE), 0x1234);
    EXPECT_EQ(chip.Register(0x0000), 0x5678);
}

TEST(ChipTest, TheChipVersionIsReadOnly) {
    Chip chip;
    // The value is discarded but the attempt is still counted, so WriteCount is 1 while Written
    // stays false.
    chip.WriteRegister(0x3000, 0x1234);
    EXPECT_EQ(chip.Register(0x3000), 0x2604);
    EXPECT_FALSE(chip.Written(0x3000));
    EXPECT_EQ(chip.WriteCount(0x3000), 1u);
    EXPECT_TRUE(sim::chip::ReadOnly(0x3000));
    EXPECT_FALSE(sim::chip::ReadOnly(0x301A));
}

TEST(ChipTest, ASoftResetLeavesOnlyTheResetRegisterSet) {
    Chip chip;
    chip.WriteRegister(0x3012, 0x0514);
    chip.WriteRegister(0x305E, 0x0200);
    chip.WriteRegister(0x301A, 0x005D);  // reset, streaming
    EXPECT_EQ(chip.Register(0x3012), 0x0000);
    EXPECT_EQ(chip.Register(0x305E), 0x0080);
    EXPECT_EQ(chip.Register(0x3000), 0x2604);
    // The reset bit, bit 0, clears itself and the rest of the value stays: 0x005D leaves 0x005C.
    // Bit 2 is still set there, so the chip streams straight after the reset.
    EXPECT_EQ(chip.LeftSet(), (Writes{{0x301A, 0x005C}}));
    EXPECT_TRUE(chip.Streaming());
    EXPECT_EQ(chip.SoftResets(), 1u);
    // Counters run on from power-on, through the reset.
    EXPECT_EQ(chip.WriteCount(0x3012), 1u);
    EXPECT_EQ(chip.WriteCount(0x301A), 1u);
    chip.WriteRegister(0x301A, 0x0058);  // no reset bit: a plain write
    EXPECT_EQ(chip.SoftResets(), 1u);
    EXPECT_FALSE(chip.Streaming());

    // Unlike a soft reset, a power-on also zeroes the counters.
    chip.PowerOn();
    EXPECT_EQ(chip.SoftResets(), 0u);
    EXPECT_EQ(chip.WriteCount(0x3012), 0u);
    EXPECT_TRUE(chip.LeftSet().empty());
}

TEST(ChipTest, AReplayLeavesTheLastValuesSinceTheLastReset) {
    // Results come sorted by address, whatever the order of writing. A register written with its
    // power-on value still counts as set, as 0x305E with 0x0080 does, and a reset leaves its own
    // register listed even when clearing bit 0 turns 0x0001 into 0x0000.
    const struct {
        const char *name;
        Writes writes;
        Writes left;
    } cases[] = {
        {"nothing", {}, {}},
        {"last value wins, by address",
         {{0x3060, 0x0001}, {0x3012, 0x0100}, {0x3060, 0x0010}},
         {{0x3012, 0x0100}, {0x3060, 0x0010}}},
        {"a reset forgets what came before",
         {{0x3012, 0x0100}, {0x301A, 0x0001}, {0x300A, 0x0465}},
         {{0x300A, 0x0465}, {0x301A, 0x0000}}},
        {"the last of two resets",
         {{0x301A, 0x10D9}, {0x3002, 0x0006}, {0x301A, 0x10DD}, {0x305E, 0x0080}},
         {{0x301A, 0x10DC}, {0x305E, 0x0080}}},
        {"the chip version is never set", {{0x3000, 0x0000}, {0x3004, 0x0006}}, {{0x3004, 0x0006}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sim::chip::LeftSetBy(c.writes), c.left) << c.name;
    }
}

TEST(ChipTest, RestoreSetsRegistersAndKeepsThePointerAndCounters) {
    Chip chip;
    const std::uint8_t write[] = {0x30, 0x0A, 0x04, 0x65};
    chip.WireWrite(write, sizeof write);  // pointer now 0x300C
    // Restore replaces the whole set state: 0x300A, absent from the list, falls back to zero.
    // Entries that could not have been left set are skipped, here the version register and 0x301A
    // with its reset bit, which triggers no reset either.
    chip.Restore({{0x300C, 0x0ABC}, {0x3000, 0x1111}, {0x301A, 0x0001}, {0x3012, 0x0010}});
    EXPECT_EQ(chip.LeftSet(), (Writes{{0x300C, 0x0ABC}, {0x3012, 0x0010}}));
    EXPECT_EQ(chip.Register(0x300A), 0x0000);
    EXPECT_EQ(chip.Register(0x3000), 0x2604);
    EXPECT_EQ(chip.WriteCount(0x300A), 1u);
    std::uint8_t read[2] = {};
    // No address is sent first, so reading 0x0ABC shows that the pointer stayed at 0x300C.
    chip.WireRead(read, sizeof read);
    EXPECT_EQ(read[0], 0x0A);
    EXPECT_EQ(read[1], 0xBC);

    EXPECT_TRUE(sim::chip::CanBeLeftSet(0x301A, 0x0058));
    EXPECT_FALSE(sim::chip::CanBeLeftSet(0x301A, 0x0059));
    // Refused even with the power-on version as the value, since the register itself is read-only.
    EXPECT_FALSE(sim::chip::CanBeLeftSet(0x3000, 0x2604));
}

TEST(ChipTest, RegistersWithARoleAreNamedAndReadThroughTheirViews) {
    const sim::chip::RegisterInfo *info = sim::chip::Find(0x300A);
    // Must stop the test on null, because the next line dereferences the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "frame_length_lines");
    EXPECT_EQ(sim::chip::Find(0x31AE), nullptr);

    Chip chip;
    const RegisterWrite writes[] = {{0x3002, 0x0006}, {0x3004, 0x0008}, {0x3006, 0x0605},
                                    {0x3008, 0x0807}, {0x300A, 0x0651}, {0x300C, 0x04E0},
                                    {0x3012, 0x0300}, {0x3060, 0x0012}, {0x305E, 0x0100}};
    for (const RegisterWrite &w : writes) {
        chip.WriteRegister(w.address, w.value);
    }
    // The window's ends are inclusive: width is 0x0807 - 0x0008 + 1 = 2048 and height is 0x0605 -
    // 0x0006 + 1 = 1536.
    const sim::chip::Window window = chip.OutputWindow();
    EXPECT_EQ(window.Width(), 2048);
    EXPECT_EQ(window.Height(), 1536);
    EXPECT_EQ(chip.FrameLengthLines(), 0x0651);
    EXPECT_EQ(chip.LineLengthPixels(), 0x04E0);
    EXPECT_EQ(chip.IntegrationLines(), 0x0300);
    EXPECT_EQ(chip.AnalogGainCode(), 0x0012);
    EXPECT_EQ(chip.DigitalGain(), 0x0100);
}

TEST(ChipTest, AnalogCodesGiveTheirCoarseTimesFineGain) {
    // Bits 4 and 5 give the coarse gain as a power of two, and the low four bits f give the fine
    // gain 32 / (32 - f). Code 0x1A is 2 * 32 / (32 - 10) = 64 / 22.
    const struct {
        std::uint32_t code;
        double gain;
    } analog[] = {{0x00, 1.0},       {0x10, 2.0},       {0x20, 4.0},       {0x30, 8.0},
                  {0x08, 32.0 / 24}, {0x0F, 32.0 / 17}, {0x1A, 64.0 / 22}, {0x3F, 256.0 / 17}};
    for (const auto &a : analog) {
        EXPECT_DOUBLE_EQ(sim::chip::AnalogGainOfCode(a.code), a.gain) << std::hex << a.code;
        EXPECT_TRUE(sim::chip::IsAnalogGainCode(a.code));
    }
    // Codes are six bits wide, so 0x3F is the last one. 0x0100 has zero low bits and would pass as
    // code 0 if the upper bits were masked off.
    EXPECT_FALSE(sim::chip::IsAnalogGainCode(0x40));
    EXPECT_FALSE(sim::chip::IsAnalogGainCode(0x0100));

    EXPECT_EQ(sim::chip::kDigitalGainUnit, 0x0080);
    EXPECT_DOUBLE_EQ(sim::chip::DigitalGainOf(0x0080), 1.0);
    EXPECT_DOUBLE_EQ(sim::chip::DigitalGainOf(0x0100), 2.0);
    // The register value is divided by the unit, so fractions are kept: 192 / 128 = 1.5.
    EXPECT_DOUBLE_EQ(sim::chip::DigitalGainOf(0x00C0), 1.5);
}

}  // namespace
}  // namespace ar0330::test

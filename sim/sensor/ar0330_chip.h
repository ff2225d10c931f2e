// SPDX-License-Identifier: MIT
// The simulated AR0330: its register map, its power-on values, its bus
// addresses and its register file as it behaves on the wire. Written from
// the chip, not from the driver, so that a wrong number in the driver shows
// up as a difference on the simulated sensor instead of being copied into it.
// Nothing outside this model declares a fact of the chip again: the bus,
// the tools and the tests ask it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ar0330::sim::chip {

// --- Bus addresses ---------------------------------------------------------
// The 7-bit device address on the wire, and the 8-bit write address (the
// 7-bit address shifted left, read/write bit 0 clear).
inline constexpr std::uint16_t kDeviceAddress = 0x10;
inline constexpr std::uint16_t kWriteAddress = kDeviceAddress << 1;

// --- Registers with a role --------------------------------------------------
// Identification: read-only, writes are acknowledged and change nothing.
inline constexpr std::uint16_t kChipVersion = 0x3000;
inline constexpr std::uint16_t kChipVersionValue = 0x2604;  // what an AR0330 reads there

// Output window: inclusive first and last rows and columns of the array.
inline constexpr std::uint16_t kYAddrStart = 0x3002;
inline constexpr std::uint16_t kXAddrStart = 0x3004;
inline constexpr std::uint16_t kYAddrEnd = 0x3006;
inline constexpr std::uint16_t kXAddrEnd = 0x3008;

// Frame timing: lines per frame, pixel clocks per line, exposure in lines.
inline constexpr std::uint16_t kFrameLengthLines = 0x300A;
inline constexpr std::uint16_t kLineLengthPck = 0x300C;
inline constexpr std::uint16_t kCoarseIntegrationTime = 0x3012;

// Reset and streaming control. Writing the reset bit resets the chip and the
// bit clears itself; the stream bit starts the output.
inline constexpr std::uint16_t kResetRegister = 0x301A;
inline constexpr std::uint16_t kResetBit = 0x0001;
inline constexpr std::uint16_t kStreamBit = 0x0004;

// Gains: the global digital gain (kDigitalGainUnit is 1x) and the analog
// gain code.
inline constexpr std::uint16_t kGlobalGain = 0x305E;
inline constexpr std::uint16_t kAnalogGain = 0x3060;
inline constexpr std::uint16_t kDigitalGainUnit = 0x0080;

// --- The register map -------------------------------------------------------
struct RegisterInfo {
    std::uint16_t address;
    const char *name;  // the chip's own name of the register
    const char *role;  // what it holds, in a few words
    std::uint16_t powerOn;
    bool readOnly;
};

// Every register the model gives a role. Every other register powers on at 0
// and holds what is written to it.
inline constexpr RegisterInfo kRegisterMap[] = {
    {kChipVersion, "chip_version_reg", "chip version", kChipVersionValue, true},
    {kYAddrStart, "y_addr_start", "first row of the window", 0, false},
    {kXAddrStart, "x_addr_start", "first column of the window", 0, false},
    {kYAddrEnd, "y_addr_end", "last row of the window", 0, false},
    {kXAddrEnd, "x_addr_end", "last column of the window", 0, false},
    {kFrameLengthLines, "frame_length_lines", "lines per frame", 0, false},
    {kLineLengthPck, "line_length_pck", "pixel clocks per line", 0, false},
    {kCoarseIntegrationTime, "coarse_integration_time", "integration time in lines", 0, false},
    {kResetRegister, "reset_register", "reset and streaming control", 0, false},
    {kGlobalGain, "global_gain", "digital gain", kDigitalGainUnit, false},
    {kAnalogGain, "analog_gain", "analog gain code", 0, false},
};

// The entry of a register in the map, or null for a register without a role.
constexpr const RegisterInfo *Find(std::uint16_t address) {
    for (const RegisterInfo &info : kRegisterMap) {
        if (info.address == address) {
            return &info;
        }
    }
    return nullptr;
}

constexpr std::uint16_t PowerOnValue(std::uint16_t address) {
    const RegisterInfo *info = Find(address);
    return info != nullptr ? info->powerOn : 0;
}

constexpr bool ReadOnly(std::uint16_t address) {
    const RegisterInfo *info = Find(address);
    return info != nullptr && info->readOnly;
}

// Whether a register can hold a value as left by writes since the last
// reset: never a read-only register, never the reset bit (it clears itself).
constexpr bool CanBeLeftSet(std::uint16_t address, std::uint16_t value) {
    return !ReadOnly(address) && !(address == kResetRegister && (value & kResetBit) != 0);
}

// --- Gains ----------------------------------------------------------------------
// An analog gain code holds a coarse gain in bits 5..4, each step doubling,
// and a fine gain in bits 3..0 of 32 / (32 - fine); no other bit.
constexpr bool IsAnalogGainCode(std::uint32_t code) {
    return (code & ~0x3Fu) == 0;
}

constexpr double AnalogGainOfCode(std::uint32_t code) {
    const std::uint32_t doublings = (code >> 4) & 0x3;
    const std::uint32_t fine = code & 0xF;
    return static_cast<double>(1u << doublings) * 32.0 / (32.0 - fine);
}

constexpr double DigitalGainOf(std::uint32_t value) {
    return static_cast<double>(value) / kDigitalGainUnit;
}

// --- The register file --------------------------------------------------------

// A register write that reached the chip.
struct RegisterWrite {
    std::uint16_t address = 0;
    std::uint16_t value = 0;
    bool operator==(const RegisterWrite &other) const {
        return address == other.address && value == other.value;
    }
};

// The output window: inclusive first and last rows and columns.
struct Window {
    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;
    int Width() const { return lastColumn - firstColumn + 1; }
    int Height() const { return lastRow - firstRow + 1; }
};

// The chip's 65536 registers of 16 bits, as the wire reaches them.
class Chip {
  public:
    // A powered-on chip that reads `version` at kChipVersion.
    explicit Chip(std::uint16_t version = kChipVersionValue);

    // Power-on: every register at its power-on value, none written, the
    // register pointer at 0 and the counters at 0.
    void PowerOn();

    // One register write reaching the chip. A write with the reset bit to
    // the reset register resets it: every register returns to its power-on
    // value and the reset register keeps the value written less the reset
    // bit. Writes to a read-only register change nothing.
    void WriteRegister(std::uint16_t address, std::uint16_t value);

    // A write as the chip takes it on the wire: the register address, then
    // values, each most significant byte first, to that register and the
    // ones after it (address + 2 each). A byte short of a whole address or
    // value is dropped. The pointer is left after the last register written.
    // The register writes it made are appended to `made` when given.
    void WireWrite(const std::uint8_t *bytes, std::size_t length,
                   std::vector<RegisterWrite> *made = nullptr);
    // A read on the wire: values from the register pointer on, most
    // significant byte first; every value begun moves the pointer on.
    void WireRead(std::uint8_t *bytes, std::size_t length);

    std::uint16_t Register(std::uint16_t address) const;
    // Written since power-on or the last soft reset.
    bool Written(std::uint16_t address) const;
    // What the writes since power-on or the last soft reset left set, by
    // address.
    std::vector<RegisterWrite> LeftSet() const;
    // The registers at power-on with `left` set on them, as writes since the
    // last reset would leave them (each must be CanBeLeftSet). The pointer
    // and the counters are kept: this is the same chip, its registers
    // restored.
    void Restore(const std::vector<RegisterWrite> &left);

    // Register writes that reached the chip since power-on, soft resets
    // included, for one address; soft resets since power-on.
    std::size_t WriteCount(std::uint16_t address) const;
    std::size_t SoftResets() const { return softResets_; }

    std::uint16_t Version() const { return version_; }

    // The registers with a role.
    Window OutputWindow() const;
    std::uint16_t FrameLengthLines() const { return Register(kFrameLengthLines); }
    std::uint16_t LineLengthPixels() const { return Register(kLineLengthPck); }
    std::uint16_t IntegrationLines() const { return Register(kCoarseIntegrationTime); }
    std::uint16_t AnalogGainCode() const { return Register(kAnalogGain); }
    std::uint16_t DigitalGain() const { return Register(kGlobalGain); }
    bool Streaming() const { return (Register(kResetRegister) & kStreamBit) != 0; }

  private:
    void PowerOnRegisters();

    std::uint16_t version_;
    std::vector<std::uint16_t> registers_;
    std::vector<bool> written_;
    std::vector<std::size_t> writeCounts_;
    std::uint16_t pointer_ = 0;
    std::size_t softResets_ = 0;
};

// What a list of register writes leaves set since the last soft reset among
// them, by address: the chip's registers after a replay from power-on.
std::vector<RegisterWrite> LeftSetBy(const std::vector<RegisterWrite> &writes);

}  // namespace ar0330::sim::chip

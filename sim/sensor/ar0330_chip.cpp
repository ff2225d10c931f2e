// SPDX-License-Identifier: MIT
#include "ar0330_chip.h"

#include <algorithm>

namespace ar0330::sim::chip {
namespace {

// Keeps the sensor's registers in flat arrays indexed by the full 16-bit address, so no access
// needs a range check. Wire transfers share one register pointer, and wire writes pass through
// WriteRegister, which counts them, carries out soft resets and protects read-only registers. The
// written flags select what LeftSet lists and are set again by Restore, so that list is enough to
// rebuild the registers in another Chip.
constexpr std::size_t kRegisters = 0x10000;

constexpr bool EachRegisterOnce() {
    for (const RegisterInfo &a : kRegisterMap) {
        // Find returns the first match, so a second entry for an address gets a pointer to the
        // first and not to itself.
        if (Find(a.address) != &a) {
            return false;
        }
    }
    return true;
}
static_assert(EachRegisterOnce(), "a register stands twice in the map");

}  // namespace

Chip::Chip(std::uint16_t version)
    : version_(version), registers_(kRegisters), written_(kRegisters), writeCounts_(kRegisters) {
    PowerOn();
}

// Power-on, soft reset and Restore share this, so it must leave the pointer and counters alone.
void Chip::PowerOnRegisters() {
    std::fill(registers_.begin(), registers_.end(), 0);
    for (const RegisterInfo &info : kRegisterMap) {
        registers_[info.address] = info.powerOn;
    }
    // Replaces the map's value, as the constructor may have been given another version.
    registers_[kChipVersion] = version_;
    std::fill(written_.begin(), written_.end(), false);
}

void Chip::PowerOn() {
    PowerOnRegisters();
    std::fill(writeCounts_.begin(), writeCounts_.end(), 0);
    pointer_ = 0;
    softResets_ = 0;
}

void Chip::WriteRegister(std::uint16_t address, std::uint16_t value) {
    // Counted before the address is examined, so resets and writes to read-only registers count
    // too.
    ++writeCounts_[address];
    if (address == kResetRegister && (value & kResetBit) != 0) {
        PowerOnRegisters();
        // Set after the registers are cleared, or it would be lost: writing 0x0005 leaves 0x0004,
        // a reset chip that is streaming.
        registers_[address] = static_cast<std::uint16_t>(value & ~kResetBit);
        written_[address] = true;
        ++softResets_;
        return;
    }
    if (ReadOnly(address)) {
        return;
    }
    registers_[address] = value;
    written_[address] = true;
}

void Chip::WireWrite(const std::uint8_t *bytes, std::size_t length,
                     std::vector<RegisterWrite> *made) {
    if (length < 2) {
        return;
    }
    auto address = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    // Bytes 30 02 00 06 00 make one write of 0x0006 to 0x3002; the odd last byte is dropped and
    // the pointer ends at 0x3004.
    for (std::size_t i = 2; i + 1 < length; i += 2) {
        const auto value = static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]);
        if (made != nullptr) {
            made->push_back({address, value});
        }
        WriteRegister(address, value);
        address = static_cast<std::uint16_t>(address + 2);
    }
    // With two bytes the loop makes no write and only the pointer moves, which is how a read is
    // aimed.
    pointer_ = address;
}

void Chip::WireRead(std::uint8_t *bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t value = registers_[pointer_];
        bytes[i] = static_cast<std::uint8_t>(i % 2 == 0 ? value >> 8 : value);
        // Three bytes read from 0x3000 return that register and the high byte of 0x3002, and leave
        // the pointer at 0x3004.
        if (i % 2 == 1 || i + 1 == length) {
            pointer_ = static_cast<std::uint16_t>(pointer_ + 2);
        }
    }
}

std::uint16_t Chip::Register(std::uint16_t address) const {
    return registers_[address];
}

bool Chip::Written(std::uint16_t address) const {
    return written_[address];
}

std::vector<RegisterWrite> Chip::LeftSet() const {
    std::vector<RegisterWrite> left;
    // A 16-bit counter would wrap to 0 before reaching kRegisters and never end the loop.
    for (std::size_t address = 0; address < kRegisters; ++address) {
        if (written_[address]) {
            left.push_back({static_cast<std::uint16_t>(address), registers_[address]});
        }
    }
    return left;
}

void Chip::Restore(const std::vector<RegisterWrite> &left) {
    PowerOnRegisters();
    for (const RegisterWrite &w : left) {
        // An entry that fails the check is skipped and its register keeps the power-on value.
        if (CanBeLeftSet(w.address, w.value)) {
            registers_[w.address] = w.value;
            written_[w.address] = true;
        }
    }
}

std::size_t Chip::WriteCount(std::uint16_t address) const {
    return writeCounts_[address];
}

Window Chip::OutputWindow() const {
    return {Register(kYAddrStart), Register(kYAddrEnd), Register(kXAddrStart), Register(kXAddrEnd)};
}

// Replaying 0x3012 = 5, 0x301A = 1, 0x3060 = 2 leaves 0x301A = 0 and 0x3060 = 2, as the reset
// wipes the first write.
std::vector<RegisterWrite> LeftSetBy(const std::vector<RegisterWrite> &writes) {
    Chip chip;
    for (const RegisterWrite &w : writes) {
        chip.WriteRegister(w.address, w.value);
    }
    return chip.LeftSet();
}

}  // namespace ar0330::sim::chip

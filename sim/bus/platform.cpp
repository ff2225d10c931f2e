// SPDX-License-Identifier: MIT
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ar0330::sim {
namespace {

// The chip version the environment asks the simulated chip to report.
bool ChipVersionFromEnvironment(std::uint16_t &version, std::string &error) {
    // An unset or empty variable leaves this default in place and counts as success.
    version = chip::kChipVersionValue;
    const char *text = std::getenv(kChipVersionVariable);
    if (text == nullptr || *text == '\0') {
        return true;
    }
    const char *cursor = text;
    // The test for the end of the text refuses anything left over after the word.
    if (ParseWord(cursor, version) && *cursor == '\0') {
        return true;
    }
    error = std::string(kChipVersionVariable) + "=" + text + ": not 0x and four hex digits";
    return false;
}

// Passes `good` on, saying `error` when it is false.
bool Said(bool good, const std::string &error) {
    if (!good) {
        Say(error);
    }
    return good;
}

Platform *MakePlatform() {
    std::uint16_t version = 0;
    std::string error;
    const bool good = ChipVersionFromEnvironment(version, error);
    // The platform is built even when the variable doesn't parse; the message and EINVAL are kept
    // in it, so that opens of the bus can report them later.
    auto *p = new Platform(version);
    if (!good) {
        p->setupError = error;
        p->setupErrno = EINVAL;
    }
    const char *state = std::getenv(kStateVariable);
    if (state != nullptr && *state != '\0') {
        p->state.Use(state);
    }
    return p;
}

}  // namespace

std::atomic<int> gOpenCount{0};

Platform &platform() {
    static Platform *instance = MakePlatform();
    return *instance;
}

void Say(const std::string &line) {
    std::fprintf(stderr, "ar0330 simulated bus: %s\n", line.c_str());
}

bool BeginTransfer(Platform &p, bool writes) {
    std::string error;
    // Without a state file this is true at once. Otherwise both arguments of Said are evaluated
    // before its body runs, and error is passed by reference, so Said prints the text that Begin
    // has just put there.
    return !p.state.InUse() || Said(p.state.Begin(p.chip, writes, error), error);
}

bool EndTransfer(Platform &p, bool wrote) {
    std::string error;
    return !p.state.InUse() || Said(p.state.End(p.chip, wrote, error), error);
}

void WriteRegister(Platform &p, std::uint16_t address, std::uint16_t value) {
    // The list keeps the write as it was sent, whatever the chip makes of it.
    p.writes.push_back({address, value});
    p.chip.WriteRegister(address, value);
}

void WireWrite(Platform &p, const std::uint8_t *bytes, std::size_t length) {
    p.chip.WireWrite(bytes, length, &p.writes);
}

}  // namespace ar0330::sim

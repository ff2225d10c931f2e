// SPDX-License-Identifier: MIT
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hex_word.h"

namespace ar0330::sim {
namespace {

// The chip version the environment asks the simulated chip to report.
bool ChipVersionFromEnvironment(std::uint16_t &version, std::string &error) {
    version = chip::kChipVersionValue;
    const char *text = std::getenv(kChipVersionVariable);
    if (text == nullptr || *text == '\0') {
        return true;
    }
    // As the chip's register reads: "0x" and four hex digits.
    const std::string_view word(text);
    if (word.size() == 6 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
        ReadHexWord(word, version)) {
        return true;
    }
    error = std::string(kChipVersionVariable) + "=" + text + ": not 0x and four hex digits";
    return false;
}

Platform *MakePlatform() {
    std::uint16_t version = 0;
    std::string error;
    const bool good = ChipVersionFromEnvironment(version, error);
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

void Say(Platform &p, const std::string &line, bool ofSave) {
    if (line != p.said) {
        std::fprintf(stderr, "ar0330 simulated bus: %s\n", line.c_str());
        p.said = line;
        p.saidOfSave = ofSave;
    }
}

bool BeginTransfer(Platform &p, bool writes) {
    std::string error;
    if (p.state.InUse() && !p.state.Begin(p.chip, writes, error)) {
        Say(p, error);
        return false;
    }
    // The file reads again; a save that failed is not mended by that.
    if (!p.saidOfSave) {
        p.said.clear();
    }
    return true;
}

bool EndTransfer(Platform &p, bool wrote) {
    std::string error;
    if (p.state.InUse() && !p.state.End(p.chip, wrote, error)) {
        Say(p, error, true);
        return false;
    }
    if (wrote) {
        p.said.clear();
        p.saidOfSave = false;
    }
    return true;
}

void WriteRegister(Platform &p, std::uint16_t address, std::uint16_t value) {
    p.writes.push_back({address, value});
    p.chip.WriteRegister(address, value);
}

void WireWrite(Platform &p, const std::uint8_t *bytes, std::size_t length) {
    p.chip.WireWrite(bytes, length, &p.writes);
}

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
#include "platform.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hex_word.h"

namespace ar0330::sim {
namespace {

// The chip version the environment asks the simulated chip to report.
bool ChipVersionFromEnvironment(std::uint16_t &version, std::string &error) {
    // The default goes in first, so an unset or empty variable keeps it.
    version = chip::kChipVersionValue;
    const char *text = std::getenv(kChipVersionVariable);
    if (text == nullptr || *text == '\0') {
        return true;
    }
    // As the chip's register reads: "0x" and four hex digits.
    const std::string_view word(text);
    // The length check refuses short forms such as "0x12", which must be written "0x0012".
    if (word.size() == 6 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
        ReadHexWord(word, version)) {
        return true;
    }
    error = std::string(kChipVersionVariable) + "=" + text + ": not 0x and four hex digits";
    return false;
}

// Whether LD_PRELOAD names this library: a program loaded with it knows
// nothing of the simulation, unless it asks for it (bus()).
bool Preloaded() {
    const char *preload = std::getenv("LD_PRELOAD");
    Dl_info self{};
    // The address of a variable defined in this library leads dladdr to the file the library was
    // loaded from.
    if (preload == nullptr || dladdr(&gOpenCount, &self) == 0 || self.dli_fname == nullptr) {
        return false;
    }
    struct stat library {};
    const bool known = stat(self.dli_fname, &library) == 0;
    const char *base = std::strrchr(self.dli_fname, '/');
    base = base == nullptr ? self.dli_fname : base + 1;
    const std::string_view names(preload);
    for (std::size_t from = 0; from < names.size();) {
        // Entries are separated by colons or spaces, and the last one runs to the end of the
        // string.
        std::size_t end = names.find_first_of(": ", from);
        end = end == std::string_view::npos ? names.size() : end;
        const std::string name(names.substr(from, end - from));
        struct stat entry {};
        // A bare name is compared with the library's base name. A name with a slash is compared by
        // device and inode, so a symbolic link or another spelling of the path still matches.
        if (name.find('/') == std::string::npos
                ? name == base
                : known && stat(name.c_str(), &entry) == 0 && entry.st_dev == library.st_dev &&
                      entry.st_ino == library.st_ino) {
            return true;
        }
        from = end + 1;
    }
    return false;
}

Platform *MakePlatform() {
    std::uint16_t version = 0;
    std::string error;
    const bool good = ChipVersionFromEnvironment(version, error);
    auto *p = new Platform(version);
    if (!good) {
        // The platform is built even with a bad setting; the error is kept and each open that no
        // fault takes then fails with EINVAL.
        p->setupError = error;
        p->setupErrno = EINVAL;
    }
    const char *state = std::getenv(kStateVariable);
    if (state != nullptr && *state != '\0') {
        p->state.Use(state);
    }
    p->preloaded = Preloaded();
    return p;
}

}  // namespace

// While this is zero, ioctl, read, write and close pass straight through without taking the
// platform's lock.
std::atomic<int> gOpenCount{0};
std::atomic<bool> gDriven{false};

Platform &platform() {
    // The platform is never freed, so calls made while the process exits still find it.
    static Platform *instance = MakePlatform();
    return *instance;
}

void Say(Platform &p, const std::string &line, bool ofSave) {
    // Only a repeat of the last line is held back, so a program that retries does not flood
    // stderr.
    if (line != p.said) {
        std::fprintf(stderr, "ar0330 simulated bus: %s\n", line.c_str());
        p.said = line;
        p.saidOfSave = ofSave;
    }
}

void SayIfStateIsLost(Platform &p) {
    // Told at most once per process, and only to a preloaded program that has no state file and
    // never asked for the bus.
    if (p.preloaded && !p.toldStateIsLost && !p.state.InUse() &&
        !gDriven.load(std::memory_order_relaxed)) {
        p.toldStateIsLost = true;
        std::fprintf(stderr,
                     "ar0330 simulated bus: %s is not set, so the writes of this program will "
                     "not outlive it: set %s to a file to keep them\n",
                     kStateVariable, kStateVariable);
    }
}

bool BeginTransfer(Platform &p, bool writes) {
    std::string error;
    // Without a state file there is nothing to load and the transfer simply begins.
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
        // Marking the message as one about saving keeps later successful reads from clearing it,
        // which would print it again at each failed save.
        Say(p, error, true);
        return false;
    }
    // Only a transfer that wrote proves that saving works again, so only that one forgets the
    // message.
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

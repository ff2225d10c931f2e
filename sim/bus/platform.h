// SPDX-License-Identifier: MIT
// The simulated platform of this process: everything the bus driver keeps,
// under one lock, and the chip on the bus.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ar0330_chip.h"
#include "sim_bus.h"
#include "state_file.h"

namespace ar0330::sim {

// What the bus driver keeps per open descriptor.
struct Descriptor {
    int fd = -1;
    int accessMode = 0;  // O_RDONLY, O_WRONLY or O_RDWR as opened
    bool selected = false;
    unsigned long device = 0;
    // Frames of the platform's bus driver (the widths, low byte first) until
    // a device is selected by its 7-bit address; then bytes as on the wire.
    bool platformFrames = true;
    std::size_t addressBytes = 1;
    std::size_t valueBytes = 1;
    // Descriptor 0 handed out on request: the program's own descriptor 0,
    // set aside until the bus's is closed (-1: none).
    int setAside = -1;
};

struct ArmedFault {
    Fault fault;
    std::size_t seen = 0;
    std::size_t failed = 0;
};

struct Platform {
    explicit Platform(std::uint16_t chipVersion) : chip(chipVersion) {}

    std::mutex mutex;
    chip::Chip chip;
    StateFile state;
    // Set when the environment does not describe a platform: every open of
    // the bus says so and fails with `setupErrno`.
    std::string setupError;
    int setupErrno = 0;
    // The last line said since the transfer it was about went through, and
    // whether a save failed (a read that goes through does not mend that).
    std::string said;
    bool saidOfSave = false;
    // Named in LD_PRELOAD, and the program was told that its writes are lost
    // without a state file.
    bool preloaded = false;
    bool toldStateIsLost = false;

    std::vector<Descriptor> descriptors;
    std::vector<Operation> log;
    std::vector<RegisterWrite> writes;
    std::vector<ArmedFault> faults;
    std::function<void(const Operation &)> observer;

    bool deviceMissing = false;
    bool sensorMissing = false;
    bool realSleep = false;
    bool descriptorZero = false;
    std::int64_t pausedNs = 0;
};

// Built at first use from the environment (AR0330_SIM_STATE,
// AR0330_SIM_CHIP_VERSION) and never destroyed, so calls made while the
// program exits still find it.
Platform &platform();

// Descriptors of /dev/i2c-0 open now; while none is, reads, writes, ioctls
// and closes pass through without taking the lock.
extern std::atomic<int> gOpenCount;
// The program drives the simulation itself (it called bus()): it knows what
// lives how long.
extern std::atomic<bool> gDriven;

// A transfer on the chip, called with the lock held. With a state file the
// chip is first brought to what the file holds (under its lock, exclusive
// when the transfer may write) and saved after it when it wrote. False, with
// one line on standard error, when the file does not read or the save fails:
// the transfer then fails with EIO.
bool BeginTransfer(Platform &p, bool writes);
bool EndTransfer(Platform &p, bool wrote);

// Writes through the chip that are also recorded in the platform's list.
void WriteRegister(Platform &p, std::uint16_t address, std::uint16_t value);
void WireWrite(Platform &p, const std::uint8_t *bytes, std::size_t length);

// One line on standard error from the simulated bus. A line the same as the
// last one said is not said again until a transfer of its kind has gone
// through (`ofSave`: one that saved): a program that goes on after a failure
// hears of it once.
void Say(Platform &p, const std::string &line, bool ofSave = false);

// At the first open of the bus by a program that preloaded the simulation
// and drives none of it, without a state file: one line saying that its
// writes are lost when it ends, and how to keep them.
void SayIfStateIsLost(Platform &p);

}  // namespace ar0330::sim

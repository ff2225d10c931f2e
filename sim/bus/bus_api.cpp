// SPDX-License-Identifier: MIT
// The side of the simulation that tests, benchmarks and the simulator use:
// setting the platform up, arming faults, and looking at what happened.
#include <algorithm>
#include <utility>

#include "operation_log.h"
#include "platform.h"
#include "sim_bus.h"

namespace ar0330::sim {
namespace {

// Runs `look` on the platform under its lock.
template <typename Look>
auto Locked(Look look) {
    Platform &p = platform();
    // The mutex is not recursive, so `look` must not call back into Bus or it would deadlock. The
    // plain `auto` return type makes the result a copy, taken before the lock is released, so
    // callers never hold a reference into the platform.
    std::lock_guard<std::mutex> lock(p.mutex);
    return look(p);
}

void ArmLocked(const Fault &fault) {
    Locked([&fault](Platform &p) { Arm(p, fault); });
}

}  // namespace

Bus &bus() {
    static Bus instance;
    // Asking for the bus marks the program as one that knows of the simulation, which silences the
    // notice in SayIfStateIsLost.
    gDriven.store(true, std::memory_order_relaxed);
    return instance;
}

void Bus::Reset() {
    // Open descriptors, the state file in use and any setup error outlive a reset. Everything else
    // here changes under one lock, so no call on the bus sees a half-reset platform.
    Locked([](Platform &p) {
        p.log.clear();
        p.writes.clear();
        p.faults.clear();
        p.chip.PowerOn();
        p.deviceMissing = false;
        p.sensorMissing = false;
        p.realSleep = false;
        p.descriptorZero = false;
        // A call already in Finish has its own copy of the observer and may still run it after
        // this.
        p.observer = nullptr;
        p.pausedNs = 0;
        // Forgetting the last message lets the same trouble be printed again after a reset.
        p.said.clear();
        p.saidOfSave = false;
    });
}

void Bus::SetDeviceMissing(bool missing) {
    Locked([missing](Platform &p) { p.deviceMissing = missing; });
}

void Bus::SetSensorMissing(bool missing) {
    Locked([missing](Platform &p) { p.sensorMissing = missing; });
}

void Bus::SetRealSleep(bool real) {
    Locked([real](Platform &p) { p.realSleep = real; });
}

void Bus::HandOutDescriptorZero() {
    Locked([](Platform &p) { p.descriptorZero = true; });
}

void Bus::SetObserver(std::function<void(const Operation &)> observer) {
    Locked([&observer](Platform &p) { p.observer = std::move(observer); });
}

bool Bus::UseStateFile(const std::string &path, std::string *error) {
    return Locked([&path, error](Platform &p) {
        p.state.Use(path);
        // An empty path ends the use of a state file; there is nothing to try out, so this
        // succeeds at once.
        if (path.empty()) {
            return true;
        }
        std::string why;
        // A transfer that writes nothing tries the file now, so a bad one is reported here and not
        // at the program's first open.
        if (!p.state.Begin(p.chip, false, why)) {
            // On failure the bus goes on without a state file, and the chip is restored from an
            // empty set. The path given before this call is not brought back.
            p.state.Use("");
            p.chip.Restore({});
            if (error != nullptr) {
                *error = why;
            }
            return false;
        }
        p.state.End(p.chip, false, why);
        return true;
    });
}

std::string Bus::StateFile() const {
    return Locked([](Platform &p) { return p.state.Path(); });
}

std::string Bus::SetupError() const {
    return Locked([](Platform &p) { return p.setupError; });
}

void Bus::Inject(const Fault &fault) {
    ArmLocked(fault);
}

void Bus::Fail(Op op, std::size_t nth, long result, int error) {
    Fault fault;
    fault.op = op;
    // `nth` counts the matching operations let through first: 0 takes the next one, 2 takes the
    // third from now.
    fault.skip = nth;
    fault.result = result;
    fault.error = error;
    ArmLocked(fault);
}

void Bus::FailIoctl(unsigned long request, std::size_t nth, long result, int error) {
    Fault fault;
    fault.op = Op::kIoctl;
    // Without this the request number would not be compared and other ioctls would count towards
    // `nth` as well.
    fault.anyRequest = false;
    fault.request = request;
    fault.skip = nth;
    fault.result = result;
    fault.error = error;
    ArmLocked(fault);
}

void Bus::FailAt(std::size_t position, long result, int error) {
    Fault fault;
    // Every recorded kind of operation counts, from the moment of arming and not from the start of
    // the log. With position 3, three operations pass and the fourth fails; reads are not counted.
    fault.anyOp = true;
    fault.skip = position;
    fault.result = result;
    fault.error = error;
    ArmLocked(fault);
}

void Bus::ClearFaults() {
    Locked([](Platform &p) { p.faults.clear(); });
}

std::vector<Operation> Bus::Log() const {
    return Locked([](Platform &p) { return p.log; });
}

std::size_t Bus::LogSize() const {
    return Locked([](Platform &p) { return p.log.size(); });
}

std::vector<RegisterWrite> Bus::Writes() const {
    return Locked([](Platform &p) { return p.writes; });
}

// `from` is an index into the log, not into the steps, so a LogSize() taken earlier selects what
// came after it. With 8 entries and from = 5, entries 5 to 7 are looked at, and those without a
// step are left out. An index past the end gives an empty list.
std::vector<BusStep> Bus::Steps(std::size_t from) const {
    return Locked([from](Platform &p) {
        std::vector<BusStep> steps;
        for (std::size_t i = from; i < p.log.size(); ++i) {
            if (p.log[i].hasStep) {
                steps.push_back(p.log[i].step);
            }
        }
        return steps;
    });
}

std::size_t Bus::Count(Op kind) const {
    // Operations that a fault took are in the log too, so they are counted.
    return Locked([kind](Platform &p) {
        return static_cast<std::size_t>(std::count_if(
            p.log.begin(), p.log.end(), [kind](const Operation &op) { return op.op == kind; }));
    });
}

std::size_t Bus::CountIoctl(unsigned long request) const {
    return Locked([request](Platform &p) {
        return static_cast<std::size_t>(
            std::count_if(p.log.begin(), p.log.end(), [request](const Operation &op) {
                // The kind is checked first because the other operations never set `request`, and
                // its default could equal the one asked for.
                return op.op == Op::kIoctl && op.request == request;
            }));
    });
}

std::int64_t Bus::PausedNanoseconds() const {
    // This sums the time requested, whether or not it was slept; invalid pauses and those taken by
    // a fault add nothing.
    return Locked([](Platform &p) { return p.pausedNs; });
}

std::size_t Bus::OpenDescriptors() const {
    // A close that was made to fail still removes its descriptor, so it no longer counts here.
    return Locked([](Platform &p) { return p.descriptors.size(); });
}

// --- The sensor, as the chip model has it -------------------------------------

std::uint16_t Bus::Register(std::uint16_t address) const {
    // This asks the chip model directly: no transfer takes place and the log does not grow.
    return Locked([address](Platform &p) { return p.chip.Register(address); });
}
std::size_t Bus::WriteCount(std::uint16_t address) const {
    return Locked([address](Platform &p) { return p.chip.WriteCount(address); });
}
std::vector<RegisterWrite> Bus::LeftSet() const {
    return Locked([](Platform &p) { return p.chip.LeftSet(); });
}
Window Bus::OutputWindow() const {
    return Locked([](Platform &p) { return p.chip.OutputWindow(); });
}
std::uint16_t Bus::FrameLengthLines() const {
    return Locked([](Platform &p) { return p.chip.FrameLengthLines(); });
}
std::uint16_t Bus::LineLengthPixels() const {
    return Locked([](Platform &p) { return p.chip.LineLengthPixels(); });
}
std::uint16_t Bus::IntegrationLines() const {
    return Locked([](Platform &p) { return p.chip.IntegrationLines(); });
}
std::uint16_t Bus::AnalogGainCode() const {
    return Locked([](Platform &p) { return p.chip.AnalogGainCode(); });
}
std::uint16_t Bus::DigitalGain() const {
    return Locked([](Platform &p) { return p.chip.DigitalGain(); });
}
bool Bus::Streaming() const {
    return Locked([](Platform &p) { return p.chip.Streaming(); });
}
std::size_t Bus::SoftResets() const {
    return Locked([](Platform &p) { return p.chip.SoftResets(); });
}

}  // namespace ar0330::sim

// The simulated bus driver behind /dev/i2c-0 and the AR0330 on it.
#include "sim_bus.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "hooks.h"
#include "sensor/registers.h"

namespace ar0330::sim {
namespace {

using hooks::Entry;

// --- The next definitions of the interposed names: the C library's --------

const char *EntryName(Entry entry) {
    switch (entry) {
        case Entry::kOpen:
            return "open";
        case Entry::kOpen64:
            return "open64";
        case Entry::kOpen2:
            return "__open_2";
        case Entry::kOpen64_2:
            return "__open64_2";
        case Entry::kIoctl:
            return "ioctl";
        case Entry::kIoctlTime64:
            return "__ioctl_time64";
        case Entry::kWrite:
            return "write";
        case Entry::kClose:
            return "close";
        case Entry::kNanosleep:
            return "nanosleep";
        case Entry::kNanosleep64:
            return "__nanosleep64";
    }
    return "";
}

constexpr std::size_t kEntries = static_cast<std::size_t>(Entry::kNanosleep64) + 1;

// Constant-initialised: usable from the first call, also before main.
std::atomic<void *> gNext[kEntries] = {};

void *Next(Entry entry) {
    std::atomic<void *> &slot = gNext[static_cast<std::size_t>(entry)];
    void *next = slot.load(std::memory_order_acquire);
    if (next == nullptr) {
        next = dlsym(RTLD_NEXT, EntryName(entry));
        if (next == nullptr) {
            std::abort();  // the C library lacks a name it declared
        }
        slot.store(next, std::memory_order_release);
    }
    return next;
}

template <typename F>
F NextAs(Entry entry) {
    return reinterpret_cast<F>(Next(entry));
}

using OpenFn = int (*)(const char *, int, ...);
using Open2Fn = int (*)(const char *, int);
using IoctlFn = int (*)(int, unsigned long, ...);
using WriteFn = long (*)(int, const void *, std::size_t);
using CloseFn = int (*)(int);
using SleepFn = int (*)(const void *, void *);

int RealOpen(Entry entry, const char *path, int flags, unsigned int mode) {
    if (entry == Entry::kOpen2 || entry == Entry::kOpen64_2) {
        return NextAs<Open2Fn>(entry)(path, flags);
    }
    return NextAs<OpenFn>(entry)(path, flags, mode);
}

int RealClose(int fd) {
    return NextAs<CloseFn>(Entry::kClose)(fd);
}

// --- The platform ------------------------------------------------------------

constexpr std::uint16_t kSoftResetBit = 0x0001;
constexpr std::uint16_t kStreamBit = 0x0004;
constexpr std::uint16_t kLineLengthPck = 0x300C;
constexpr unsigned long kMaxDeviceAddress = 0x7F;
constexpr std::int64_t kNsPerSecond = 1000000000;

// What the bus driver keeps per open descriptor.
struct Descriptor {
    int fd = -1;
    int accessMode = O_RDWR;
    bool selected = false;
    unsigned long device = 0;
    std::size_t addressBytes = 1;
    std::size_t valueBytes = 1;
};

struct ArmedFault {
    Fault fault;
    std::size_t seen = 0;
    std::size_t failed = 0;
};

struct Platform {
    std::mutex mutex;
    std::vector<Operation> log;
    std::vector<RegisterWrite> writes;
    std::vector<ArmedFault> faults;
    std::vector<Descriptor> descriptors;
    std::array<std::uint16_t, 0x10000> registers{};
    std::array<std::size_t, 0x10000> writeCounts{};
    bool deviceMissing = false;
    bool sensorMissing = false;
    bool realSleep = false;
    std::function<void(const Operation &)> observer;
    std::int64_t pausedNs = 0;
    std::size_t softResets = 0;
};

// Built at first use and never destroyed, so calls made while the program
// exits still find it.
Platform &platform() {
    static Platform *instance = new Platform;
    return *instance;
}

// Descriptors of /dev/i2c-0 open now; while none is, writes, ioctls and
// closes pass through without taking the lock.
std::atomic<int> gOpenCount{0};

Descriptor *Find(Platform &p, int fd) {
    for (Descriptor &d : p.descriptors) {
        if (d.fd == fd) {
            return &d;
        }
    }
    return nullptr;
}

bool Matches(const Fault &fault, const Operation &op) {
    if (fault.anyOp) {
        return true;
    }
    if (fault.op != op.op) {
        return false;
    }
    return op.op != Op::kIoctl || fault.anyRequest || fault.request == op.request;
}

// Decides whether an armed fault takes the operation; every matching fault
// counts it.
const Fault *Decide(Platform &p, const Operation &op) {
    const Fault *decision = nullptr;
    for (ArmedFault &armed : p.faults) {
        if (!Matches(armed.fault, op)) {
            continue;
        }
        const bool fires =
            armed.seen >= armed.fault.skip &&
            (armed.fault.count == Fault::kForever || armed.failed < armed.fault.count);
        ++armed.seen;
        if (fires && decision == nullptr) {
            ++armed.failed;
            decision = &armed.fault;
        }
    }
    return decision;
}

void Fill(Operation &op, long result, int error) {
    op.result = result;
    op.error = result < 0 ? error : 0;
}

bool Injected(Platform &p, Operation &op) {
    const Fault *fault = Decide(p, op);
    if (fault == nullptr) {
        return false;
    }
    Fill(op, fault->result, fault->error);
    op.injected = true;
    return true;
}

void ApplyRegister(Platform &p, std::uint16_t address, std::uint16_t value) {
    ++p.writeCounts[address];
    p.writes.push_back({address, value});
    if (address == reg::kResetRegister && (value & kSoftResetBit) != 0) {
        p.registers.fill(0);
        p.registers[address] = static_cast<std::uint16_t>(value & ~kSoftResetBit);
        ++p.softResets;
        return;
    }
    p.registers[address] = value;
}

std::uint16_t Decode(const std::uint8_t *bytes, std::size_t width) {
    return width == 2 ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : bytes[0];
}

// Records the operation, then hands it to the observer outside the lock and
// returns its result with errno set.
long Finish(std::unique_lock<std::mutex> &lock, Platform &p, Operation op) {
    p.log.push_back(op);
    std::function<void(const Operation &)> observer = p.observer;
    lock.unlock();
    if (observer) {
        observer(op);
    }
    if (op.result < 0) {
        errno = op.error;
    }
    return op.result;
}

void Arm(Fault fault) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.faults.push_back({fault, 0, 0});
}

}  // namespace

// --- The entry points' side ----------------------------------------------------

namespace hooks {

bool OpenNeedsMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int Open(Entry entry, const char *path, int flags, unsigned int mode) {
    if (path == nullptr || std::strcmp(path, kBusPath) != 0) {
        return RealOpen(entry, path, flags, mode);
    }
    Platform &p = platform();
    std::unique_lock<std::mutex> lock(p.mutex);
    Operation op;
    op.op = Op::kOpen;
    op.path = path;
    op.flags = flags;
    if (!Injected(p, op)) {
        if (p.deviceMissing) {
            Fill(op, -1, ENOENT);
        } else {
            const int fd = RealOpen(Entry::kOpen, "/dev/null", O_RDWR | (flags & O_CLOEXEC), 0);
            if (fd < 0) {
                Fill(op, -1, errno);
            } else {
                Descriptor d;
                d.fd = fd;
                d.accessMode = flags & O_ACCMODE;
                p.descriptors.push_back(d);
                gOpenCount.fetch_add(1, std::memory_order_release);
                op.fd = fd;
                Fill(op, fd, 0);
            }
        }
    }
    return static_cast<int>(Finish(lock, p, std::move(op)));
}

int Ioctl(Entry entry, int fd, unsigned long request, void *argument) {
    if (gOpenCount.load(std::memory_order_acquire) > 0) {
        Platform &p = platform();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (Descriptor *d = Find(p, fd)) {
            Operation op;
            op.op = Op::kIoctl;
            op.fd = fd;
            op.request = request;
            op.argument = reinterpret_cast<std::uintptr_t>(argument);
            const bool injected = Injected(p, op);
            if (!injected || op.result >= 0) {
                const long answer = op.result;
                const unsigned long value = op.argument;
                switch (request) {
                    case kCmdSetDevice:
                        if (value > kMaxDeviceAddress) {
                            Fill(op, -1, EINVAL);
                        } else {
                            d->selected = true;
                            d->device = value;
                            Fill(op, 0, 0);
                        }
                        break;
                    case kCmdSetRegisterWidth:
                    case kCmdSetValueWidth:
                        if (value > 1) {
                            Fill(op, -1, EINVAL);
                        } else {
                            (request == kCmdSetRegisterWidth ? d->addressBytes : d->valueBytes) =
                                value + 1;
                            Fill(op, 0, 0);
                        }
                        break;
                    default:
                        Fill(op, -1, ENOTTY);
                        break;
                }
                if (injected) {
                    Fill(op, answer, 0);
                }
            }
            return static_cast<int>(Finish(lock, p, std::move(op)));
        }
    }
    return NextAs<IoctlFn>(entry)(fd, request, argument);
}

long Write(int fd, const void *buffer, std::size_t length) {
    if (gOpenCount.load(std::memory_order_acquire) > 0) {
        Platform &p = platform();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (Descriptor *d = Find(p, fd)) {
            Operation op;
            op.op = Op::kWrite;
            op.fd = fd;
            const auto *bytes = static_cast<const std::uint8_t *>(buffer);
            if (bytes != nullptr) {
                op.bytes.assign(bytes, bytes + length);
            }
            if (!Injected(p, op)) {
                const bool answers = !p.sensorMissing && d->selected && d->device == kSensorAddress;
                if (d->accessMode == O_RDONLY) {
                    Fill(op, -1, EBADF);
                } else if (bytes == nullptr) {
                    Fill(op, -1, EFAULT);
                } else if (length != d->addressBytes + d->valueBytes) {
                    Fill(op, -1, EINVAL);
                } else if (!answers) {
                    Fill(op, -1, ENXIO);
                } else {
                    ApplyRegister(p, Decode(bytes, d->addressBytes),
                                  Decode(bytes + d->addressBytes, d->valueBytes));
                    op.applied = true;
                    Fill(op, static_cast<long>(length), 0);
                }
            }
            return Finish(lock, p, std::move(op));
        }
    }
    return NextAs<WriteFn>(Entry::kWrite)(fd, buffer, length);
}

int Close(int fd) {
    if (gOpenCount.load(std::memory_order_acquire) > 0) {
        Platform &p = platform();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (Find(p, fd) != nullptr) {
            Operation op;
            op.op = Op::kClose;
            op.fd = fd;
            // The descriptor is gone whatever close answers.
            p.descriptors.erase(std::remove_if(p.descriptors.begin(), p.descriptors.end(),
                                               [fd](const Descriptor &d) { return d.fd == fd; }),
                                p.descriptors.end());
            gOpenCount.fetch_sub(1, std::memory_order_release);
            const int closed = RealClose(fd);
            if (!Injected(p, op)) {
                Fill(op, closed, errno);
            }
            return static_cast<int>(Finish(lock, p, std::move(op)));
        }
    }
    return RealClose(fd);
}

int Nanosleep(Entry entry, bool valid, std::int64_t seconds, std::int64_t nanoseconds,
              const void *request, void *remaining) {
    Platform &p = platform();
    std::unique_lock<std::mutex> lock(p.mutex);
    Operation op;
    op.op = Op::kPause;
    op.seconds = seconds;
    op.nanoseconds = nanoseconds;
    if (!Injected(p, op)) {
        if (!valid) {
            Fill(op, -1, EFAULT);
        } else if (seconds < 0 || nanoseconds < 0 || nanoseconds >= kNsPerSecond) {
            Fill(op, -1, EINVAL);
        } else {
            p.pausedNs += seconds * kNsPerSecond + nanoseconds;
            if (p.realSleep) {
                // Sleep without holding the lock; the pause is logged after it.
                lock.unlock();
                const int slept = NextAs<SleepFn>(entry)(request, remaining);
                const int error = errno;
                lock.lock();
                Fill(op, slept, error);
            } else {
                Fill(op, 0, 0);
            }
        }
    }
    return static_cast<int>(Finish(lock, p, std::move(op)));
}

}  // namespace hooks

// --- The test's side ---------------------------------------------------------------

const char *OpName(Op op) {
    switch (op) {
        case Op::kOpen:
            return "open";
        case Op::kIoctl:
            return "ioctl";
        case Op::kWrite:
            return "write";
        case Op::kClose:
            return "close";
        case Op::kPause:
            return "pause";
    }
    return "?";
}

Bus &bus() {
    static Bus instance;
    return instance;
}

void Bus::Reset() {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.log.clear();
    p.writes.clear();
    p.faults.clear();
    p.registers.fill(0);
    p.writeCounts.fill(0);
    p.deviceMissing = false;
    p.sensorMissing = false;
    p.realSleep = false;
    p.observer = nullptr;
    p.pausedNs = 0;
    p.softResets = 0;
}

void Bus::SetDeviceMissing(bool missing) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.deviceMissing = missing;
}

void Bus::SetSensorMissing(bool missing) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.sensorMissing = missing;
}

void Bus::SetRealSleep(bool real) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.realSleep = real;
}

void Bus::SetObserver(std::function<void(const Operation &)> observer) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.observer = std::move(observer);
}

void Bus::Inject(const Fault &fault) {
    Arm(fault);
}

void Bus::Fail(Op op, std::size_t nth, long result, int error) {
    Fault fault;
    fault.op = op;
    fault.skip = nth;
    fault.result = result;
    fault.error = error;
    Arm(fault);
}

void Bus::FailIoctl(unsigned long request, std::size_t nth, long result, int error) {
    Fault fault;
    fault.op = Op::kIoctl;
    fault.anyRequest = false;
    fault.request = request;
    fault.skip = nth;
    fault.result = result;
    fault.error = error;
    Arm(fault);
}

void Bus::FailAt(std::size_t position, long result, int error) {
    Fault fault;
    fault.anyOp = true;
    fault.skip = position;
    fault.result = result;
    fault.error = error;
    Arm(fault);
}

void Bus::ClearFaults() {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.faults.clear();
}

std::vector<Operation> Bus::Log() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.log;
}

std::size_t Bus::LogSize() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.log.size();
}

std::vector<RegisterWrite> Bus::Writes() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.writes;
}

std::vector<Pause> Bus::Pauses() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    std::vector<Pause> pauses;
    for (const Operation &op : p.log) {
        if (op.op == Op::kPause) {
            pauses.push_back({op.seconds, op.nanoseconds});
        }
    }
    return pauses;
}

std::size_t Bus::Count(Op kind) const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return static_cast<std::size_t>(std::count_if(
        p.log.begin(), p.log.end(), [kind](const Operation &op) { return op.op == kind; }));
}

std::size_t Bus::CountIoctl(unsigned long request) const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return static_cast<std::size_t>(std::count_if(
        p.log.begin(), p.log.end(),
        [request](const Operation &op) { return op.op == Op::kIoctl && op.request == request; }));
}

std::int64_t Bus::PausedNanoseconds() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.pausedNs;
}

std::size_t Bus::OpenDescriptors() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.descriptors.size();
}

std::uint16_t Bus::Register(std::uint16_t address) const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.registers[address];
}

std::size_t Bus::WriteCount(std::uint16_t address) const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.writeCounts[address];
}

Window Bus::OutputWindow() const {
    return {Register(reg::kFirstRow), Register(reg::kLastRow), Register(reg::kFirstColumn),
            Register(reg::kLastColumn)};
}

std::uint16_t Bus::FrameLengthLines() const {
    return Register(reg::kFrameLengthLines);
}
std::uint16_t Bus::LineLengthPixels() const {
    return Register(kLineLengthPck);
}
std::uint16_t Bus::IntegrationLines() const {
    return Register(reg::kCoarseIntegTime);
}
std::uint16_t Bus::AnalogGainCode() const {
    return Register(reg::kAnalogGain);
}
std::uint16_t Bus::DigitalGain() const {
    return Register(reg::kDigitalGain);
}
bool Bus::Streaming() const {
    return (Register(reg::kResetRegister) & kStreamBit) != 0;
}

std::size_t Bus::SoftResets() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.softResets;
}

}  // namespace ar0330::sim

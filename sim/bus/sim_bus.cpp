// SPDX-License-Identifier: MIT
// The simulated bus driver behind /dev/i2c-0 and the AR0330 on it.
#include "sim_bus.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "hooks.h"

namespace ar0330::sim {

// Plays the bus device, the sensor on it and the process's sleep, with the state in one Platform
// behind one mutex. The functions in hooks receive the interposed calls. Calls on foreign paths or
// descriptors go on to the C library; the others become an Operation that Injected may take, that
// otherwise acts on the descriptor or the registers, and that ends in Finish, which saves, logs,
// unlocks and tells the observer. Reads skip both the faults and the log. Through the Bus methods
// a test arms faults, changes conditions and reads the results under the same lock.
static_assert(kCmdSetDevice == I2C_SLAVE_FORCE, "device select is i2c-dev's I2C_SLAVE_FORCE");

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
        case Entry::kRead:
            return "read";
        case Entry::kReadChk:
            return "__read_chk";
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

// Sized from the last enumerator, so kNanosleep64 has to stay last in Entry.
constexpr std::size_t kEntries = static_cast<std::size_t>(Entry::kNanosleep64) + 1;

// Constant-initialised: usable from the first call, also before main.
std::atomic<void *> gNext[kEntries] = {};

// Looks a name up once and keeps the address. Threads racing on an empty slot store the same
// address, so the slot needs no lock. RTLD_NEXT starts the search after the object that holds this
// code, which keeps a passed-through call from coming straight back to the interposed function.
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
using ReadFn = long (*)(int, void *, std::size_t);
using ReadChkFn = long (*)(int, void *, std::size_t, std::size_t);
using WriteFn = long (*)(int, const void *, std::size_t);
using CloseFn = int (*)(int);
using SleepFn = int (*)(const void *, void *);

// The Real functions go around the interposed names, and code that holds the platform's mutex must
// use them: the interposed close, for example, would lock the same mutex again while a bus
// descriptor is open, and std::mutex isn't recursive. The fortified opens take no mode, hence the
// two function types.
int RealOpen(Entry entry, const char *path, int flags, unsigned int mode) {
    if (entry == Entry::kOpen2 || entry == Entry::kOpen64_2) {
        return NextAs<Open2Fn>(entry)(path, flags);
    }
    return NextAs<OpenFn>(entry)(path, flags, mode);
}

long RealRead(int fd, void *buffer, std::size_t length) {
    return NextAs<ReadFn>(Entry::kRead)(fd, buffer, length);
}

long RealWrite(int fd, const void *buffer, std::size_t length) {
    return NextAs<WriteFn>(Entry::kWrite)(fd, buffer, length);
}

int RealClose(int fd) {
    return NextAs<CloseFn>(Entry::kClose)(fd);
}

// --- The platform ------------------------------------------------------------

constexpr unsigned long kMaxDeviceAddress = 0x7F;
constexpr std::int64_t kNsPerSecond = 1000000000;
// i2c-dev refuses messages longer than this.
constexpr std::size_t kMaxMessageBytes = 8192;
// One slot for each 16-bit address, so a uint16_t index can't leave the arrays.
constexpr std::size_t kRegisters = 0x10000;

// The text must match exactly. A null path is no match, so it is left to the C library to answer.
bool IsBusPath(const char *path) {
    return path != nullptr &&
           (std::strcmp(path, kBusPath) == 0 || std::strcmp(path, kBusPathAlias) == 0);
}

// What the bus driver keeps per open descriptor.
struct Descriptor {
    int fd = -1;
    // The real descriptor is /dev/null opened for both directions, so the mode the caller asked
    // for is kept here and checked by Read and Write themselves.
    int accessMode = O_RDWR;
    // While this is false, Answers is false too, and a read or write that passes the earlier
    // checks fails with ENXIO.
    bool selected = false;
    // The select value as given: the 8-bit write address when platformFrames is set by a select,
    // otherwise the 7-bit address.
    unsigned long device = 0;
    // Frames of the platform's bus driver (the widths, low byte first) until
    // a device is selected by its 7-bit address; then bytes as on the wire.
    bool platformFrames = true;
    // Widths are kept in bytes, one more than the value the width commands carry.
    std::size_t addressBytes = 1;
    std::size_t valueBytes = 1;
    // Descriptor 0 handed out on request: the program's own descriptor 0,
    // set aside until the bus's is closed (-1: none).
    int setAside = -1;
};

struct ArmedFault {
    Fault fault;
    // Matching operations met since arming, including those that another fault took.
    std::size_t seen = 0;
    // Operations this fault itself decided; once it reaches count the fault is spent, unless count
    // is kForever.
    std::size_t failed = 0;
};

struct Platform {
    std::mutex mutex;
    std::vector<Operation> log;
    std::vector<RegisterWrite> writes;
    std::vector<ArmedFault> faults;
    std::vector<Descriptor> descriptors;
    std::array<std::uint16_t, kRegisters> registers{};
    std::bitset<kRegisters> written;  // written since power-on or the last soft reset
    std::uint16_t pointer = 0;        // the sensor's register address for the next read
    std::array<std::size_t, kRegisters> writeCounts{};
    bool deviceMissing = false;
    bool sensorMissing = false;
    bool realSleep = false;
    bool descriptorZero = false;
    std::function<void(const Operation &)> observer;
    // Sum of the valid pauses that no fault took, whether or not they were really slept.
    std::int64_t pausedNs = 0;
    std::size_t softResets = 0;
    std::string statePath;  // empty: the sensor lives as long as the process
};

// The register file at power-on: every register the model knows its value.
void PowerOn(Platform &p) {
    // The read pointer, the write counts and the lists aren't touched, so a soft reset keeps the
    // test's record; Bus::Reset clears those itself.
    p.registers.fill(0);
    for (const chip::PowerOn &reg : chip::kPowerOn) {
        p.registers[reg.address] = reg.value;
    }
    // The marks matter to the state file as well: SaveState writes out marked registers and leaves
    // out the rest.
    p.written.reset();
}

// --- The state file -------------------------------------------------------------

bool ParseHex16(const char *&cursor, std::uint16_t &value) {
    // On an empty rest the first comparison already succeeds, so cursor[1] isn't read past the
    // terminating zero.
    if (cursor[0] != '0' || (cursor[1] != 'x' && cursor[1] != 'X')) {
        return false;
    }
    cursor += 2;
    unsigned long parsed = 0;
    int digits = 0;
    // Up to five digits are read so that a fifth can be refused: 0x301A gives 4 and passes,
    // 0x3001A gives 5 and fails, and a bare 0x gives 0 and fails. Past the prefix, cursor and
    // value change even on failure, so callers must look at the result before using them.
    for (; digits < 5; ++digits) {
        const char c = cursor[digits];
        const int nibble = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (nibble < 0) {
            break;
        }
        parsed = parsed << 4 | static_cast<unsigned long>(nibble);
    }
    cursor += digits;
    value = static_cast<std::uint16_t>(parsed);
    return digits >= 1 && digits <= 4;
}

// A carriage return counts as a blank, so lines that end in CR LF parse as well.
void SkipBlanks(const char *&cursor) {
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r') {
        ++cursor;
    }
}

// Reads a register file into `p`, which is left at power-on with the file's
// registers written. A missing file is a powered-on sensor.
bool LoadState(Platform &p, const std::string &path, std::string &error) {
    // Starting from power-on leaves registers the file doesn't list at their defaults. ReadOnly
    // isn't asked below, so a file can give the chip version another value.
    PowerOn(p);
    const int fd = RealOpen(Entry::kOpen, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    long got = 0;
    while ((got = RealRead(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    // RealClose may change errno, so the read's error is kept first. It has a meaning only when
    // got is negative.
    const int readError = errno;
    RealClose(fd);
    if (got < 0) {
        error = path + ": " + std::strerror(readError);
        return false;
    }
    std::size_t lineNumber = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        // The last line may lack its newline; begin then moves past the end of the text and the
        // loop stops.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        const char *cursor = line.c_str();
        SkipBlanks(cursor);
        if (*cursor == '\0' || *cursor == '#') {
            continue;
        }
        std::uint16_t address = 0;
        std::uint16_t value = 0;
        // At least one blank must part the two numbers, and after the value nothing but blanks or
        // a # comment may follow, as in "0x3012 0x0100 # exposure".
        bool good = ParseHex16(cursor, address) && (*cursor == ' ' || *cursor == '\t');
        if (good) {
            SkipBlanks(cursor);
            good = ParseHex16(cursor, value);
            SkipBlanks(cursor);
            good = good && (*cursor == '\0' || *cursor == '#');
        }
        // The marks double as the check for duplicates, which works because PowerOn cleared them
        // at the start.
        if (!good || p.written.test(address)) {
            error = path + ":" + std::to_string(lineNumber) +
                    (good ? ": register listed twice" : ": not a line \"0xADDR 0xVALUE\"");
            // Takes back the registers already read from earlier lines, so a refused file leaves
            // the sensor at power-on and not half loaded.
            PowerOn(p);
            return false;
        }
        p.registers[address] = value;
        p.written.set(address);
    }
    return true;
}

// Writes the register file beside the state file, then renames it over it:
// an interrupted run leaves the old state or the new one, never a torn one.
void SaveState(const Platform &p) {
    if (p.statePath.empty()) {
        return;
    }
    std::string text;
    char line[16];
    for (std::size_t address = 0; address < kRegisters; ++address) {
        // Registers without a mark still hold their power-on value, which LoadState restores
        // through PowerOn. One that was written with its default value is marked and therefore
        // listed.
        if (p.written.test(address)) {
            // Two numbers of six characters, a blank and a newline make 14 characters, 15 with the
            // terminator, which fits the 16 of line.
            std::snprintf(line, sizeof line, "0x%04zX 0x%04X\n", address,
                          static_cast<unsigned>(p.registers[address]));
            text += line;
        }
    }
    const std::string temporary = p.statePath + ".tmp";
    const int fd =
        RealOpen(Entry::kOpen, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool saved = fd >= 0;
    // A write may take just part of the text, so the loop goes on from done; a result of zero or
    // less ends it as a failure.
    for (std::size_t done = 0; saved && done < text.size();) {
        const long put = RealWrite(fd, text.data() + done, text.size() - done);
        saved = put > 0;
        done += saved ? static_cast<std::size_t>(put) : 0;
    }
    if (fd >= 0) {
        // RealClose stands first in the expression so that the descriptor is closed even after a
        // failed write. The rename below is reached only when both writing and closing succeeded,
        // so a failure leaves the old state file in place.
        saved = RealClose(fd) == 0 && saved;
    }
    saved = saved && std::rename(temporary.c_str(), p.statePath.c_str()) == 0;
    if (!saved) {
        std::fprintf(stderr, "ar0330 simulated bus: cannot save %s: %s\n", p.statePath.c_str(),
                     std::strerror(errno));
    }
}

// Built at first use and never destroyed, so calls made while the program
// exits still find it. It starts from AR0330_SIM_STATE when that names a file.
Platform *MakePlatform() {
    auto *p = new Platform;
    PowerOn(*p);
    const char *state = std::getenv(kStateVariable);
    if (state != nullptr && *state != '\0') {
        std::string error;
        // A file that doesn't load ends the process. One that doesn't exist yet passes, since
        // LoadState takes it for a sensor just powered on, and the first save creates it.
        if (!LoadState(*p, state, error)) {
            std::fprintf(stderr, "ar0330 simulated bus: %s\n", error.c_str());
            std::abort();
        }
        p->statePath = state;
    }
    return p;
}

Platform &platform() {
    // The language has one thread initialise a local static while others wait, so threads making
    // the first call together get the same platform.
    static Platform *instance = MakePlatform();
    return *instance;
}

// Descriptors of /dev/i2c-0 open now; while none is, reads, writes, ioctls
// and closes pass through without taking the lock.
std::atomic<int> gOpenCount{0};

// The pointer leads into a vector: it holds while the lock is held and descriptors isn't changed,
// so nothing may be added or erased while it is still needed.
Descriptor *Find(Platform &p, int fd) {
    for (Descriptor &d : p.descriptors) {
        if (d.fd == fd) {
            return &d;
        }
    }
    return nullptr;
}

// anyOp overrides the other fields. Otherwise the kind must be equal, and the request is compared
// for ioctls alone.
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
        // Judged by the counts before this operation. With skip 2 and count 1, the first two
        // matches find seen at 0 and 1 and pass, the third finds 2 and is taken, and the fourth
        // finds failed at 1 and passes.
        const bool fires =
            armed.seen >= armed.fault.skip &&
            (armed.fault.count == Fault::kForever || armed.failed < armed.fault.count);
        ++armed.seen;
        // The fault armed first wins. A later one that would also have fired keeps its count
        // unspent, though its seen has moved on.
        if (fires && decision == nullptr) {
            ++armed.failed;
            decision = &armed.fault;
        }
    }
    return decision;
}

// For a result of zero or more the error passed in is dropped, so callers may hand over a leftover
// errno.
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

// --- The sensor -------------------------------------------------------------------

void ApplyRegister(Platform &p, std::uint16_t address, std::uint16_t value) {
    // Counted and listed before the chip's rules apply, so resets and writes to read-only
    // registers show up too.
    ++p.writeCounts[address];
    p.writes.push_back({address, value});
    if (address == chip::kResetRegister && (value & chip::kResetBit) != 0) {
        // PowerOn has to come first, since it would wipe the value stored next. The reset bit
        // clears itself and the others stay: 0x0005 written to 0x301A resets the sensor and leaves
        // 0x0004, so it is streaming afterwards.
        PowerOn(p);
        p.registers[address] = static_cast<std::uint16_t>(value & ~chip::kResetBit);
        p.written.set(address);
        ++p.softResets;
        return;
    }
    if (chip::ReadOnly(address)) {
        return;
    }
    p.registers[address] = value;
    p.written.set(address);
}

// A write as the sensor takes it on the wire: the register address, then
// values, each most significant byte first, to consecutive registers. A
// byte short of a whole address or value is taken and dropped.
void WireWrite(Platform &p, const std::uint8_t *bytes, std::size_t length) {
    if (length < 2) {
        return;
    }
    auto address = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    // The bytes 30 02 00 10 05 F0 write 0x0010 to 0x3002 and 0x05F0 to 0x3004, and leave the
    // pointer at 0x3006. Two bytes alone write nothing and set the pointer for a later read. The
    // address wraps from 0xFFFE to 0x0000.
    for (std::size_t i = 2; i + 1 < length; i += 2) {
        ApplyRegister(p, address, static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
        address = static_cast<std::uint16_t>(address + 2);
    }
    p.pointer = address;
}

// A read on the wire: values from the register pointer on, most significant
// byte first; every value begun moves the pointer on by one register.
void WireRead(Platform &p, std::uint8_t *bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint16_t value = p.registers[p.pointer];
        bytes[i] = static_cast<std::uint8_t>(i % 2 == 0 ? value >> 8 : value);
        // After power-on, three bytes read from 0x3000 are 0x26, 0x04 and the high byte of 0x3002,
        // and the pointer ends at 0x3004: the half-read value counts as begun, and the next read
        // doesn't continue it.
        if (i % 2 == 1 || i + 1 == length) {
            p.pointer = static_cast<std::uint16_t>(p.pointer + 2);
        }
    }
}

// With platformFrames the select has already matched the sensor's write address, so the device
// isn't compared again; it would differ from the 7-bit address.
bool Answers(const Platform &p, const Descriptor &d) {
    return !p.sensorMissing && d.selected && (d.platformFrames || d.device == chip::kDeviceAddress);
}

// Low byte first, the reverse of the order in WireWrite: 0x1A, 0x30 is register 0x301A. Any width
// but 2 reads a single byte.
std::uint16_t Decode(const std::uint8_t *bytes, std::size_t width) {
    return width == 2 ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : bytes[0];
}

// I2C_RDWR: every message is checked before any reaches the bus, as i2c-dev
// and the adapter do; then they go out in order with repeated starts, and
// the first one nobody acknowledges ends the transfer.
void Transfer(Platform &p, void *argument, Operation &op) {
    const auto *data = static_cast<const i2c_rdwr_ioctl_data *>(argument);
    if (data == nullptr) {
        Fill(op, -1, EFAULT);
        return;
    }
    if (data->msgs == nullptr || data->nmsgs == 0 || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        Fill(op, -1, EINVAL);
        return;
    }
    for (std::uint32_t i = 0; i < data->nmsgs; ++i) {
        const i2c_msg &msg = data->msgs[i];
        if (msg.len > kMaxMessageBytes) {
            Fill(op, -1, EINVAL);
            return;
        }
        if (msg.buf == nullptr && msg.len > 0) {
            Fill(op, -1, EFAULT);
            return;
        }
    }
    // A pass of its own, so that an oversized length or a null buffer anywhere in the list is
    // answered before a zero-length message is.
    for (std::uint32_t i = 0; i < data->nmsgs; ++i) {
        // An adapter that takes no zero-length messages, nor lengths read
        // from the device.
        if (data->msgs[i].len == 0 || (data->msgs[i].flags & I2C_M_RECV_LEN) != 0) {
            Fill(op, -1, EOPNOTSUPP);
            return;
        }
    }
    for (std::uint32_t i = 0; i < data->nmsgs; ++i) {
        const i2c_msg &msg = data->msgs[i];
        if (p.sensorMissing || (msg.flags & I2C_M_TEN) != 0 || msg.addr != chip::kDeviceAddress) {
            Fill(op, -1, ENXIO);
            return;
        }
        if ((msg.flags & I2C_M_RD) != 0) {
            WireRead(p, msg.buf, msg.len);
        } else {
            WireWrite(p, msg.buf, msg.len);
            // Stays set when a later message fails with ENXIO, so that Finish still saves what
            // this one wrote.
            op.applied = true;
        }
    }
    Fill(op, static_cast<long>(data->nmsgs), 0);
}

// Records the operation, saves the sensor when a transfer wrote to it, then
// hands the operation to the observer outside the lock and returns its
// result with errno set.
long Finish(std::unique_lock<std::mutex> &lock, Platform &p, const Operation &op) {
    // The save needs the lock, which is still held here, and it is done before the observer hears
    // of the operation.
    if (op.applied) {
        SaveState(p);
    }
    p.log.push_back(op);
    // The observer is copied because the lock that guards it is let go before the call. Running it
    // unlocked lets it call Bus methods, which take the same lock, or even replace itself.
    std::function<void(const Operation &)> observer = p.observer;
    lock.unlock();
    if (observer) {
        observer(op);
    }
    // Set last, since the observer may change errno.
    if (op.result < 0) {
        errno = op.error;
    }
    return op.result;
}

void Arm(Fault fault) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    // The zeros start seen and failed, so skip counts from the moment of arming and not from the
    // start of the log.
    p.faults.push_back({fault, 0, 0});
}

// Moves a fresh descriptor to 0, setting the program's descriptor 0 aside.
int MoveToZero(int fd, Descriptor &d) {
    // When the program had closed its descriptor 0, the open may already have been given that
    // number, and there is nothing to move.
    if (fd == 0) {
        return fd;
    }
    // The copy is placed at 3 or above, so it doesn't land on a standard descriptor. If the
    // program has no descriptor 0, fcntl answers -1, which is also the mark for none.
    d.setAside = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (dup2(fd, 0) < 0) {
        return fd;
    }
    RealClose(fd);
    return 0;
}

}  // namespace

// --- The entry points' side ----------------------------------------------------

namespace hooks {

bool OpenNeedsMode(int flags) {
    // O_TMPFILE is several bits, O_DIRECTORY among them, so the whole pattern is compared; a plain
    // O_DIRECTORY open must not read a mode.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int Open(Entry entry, const char *path, int flags, unsigned int mode) {
    if (!IsBusPath(path)) {
        return RealOpen(entry, path, flags, mode);
    }
    Platform &p = platform();
    std::unique_lock<std::mutex> lock(p.mutex);
    Operation op;
    op.op = Op::kOpen;
    op.path = path;
    op.flags = flags;
    // An injected answer takes the place of the whole open: no descriptor is created or listed,
    // even if the given result isn't negative.
    if (!Injected(p, op)) {
        if (p.deviceMissing) {
            Fill(op, -1, ENOENT);
        } else {
            // /dev/null supplies a real descriptor number, which the kernel won't give out again
            // until it is closed. O_CLOEXEC is the one flag carried over from the caller.
            int fd = RealOpen(Entry::kOpen, "/dev/null", O_RDWR | (flags & O_CLOEXEC), 0);
            if (fd < 0) {
                Fill(op, -1, errno);
            } else {
                Descriptor d;
                if (p.descriptorZero) {
                    p.descriptorZero = false;
                    fd = MoveToZero(fd, d);
                }
                d.fd = fd;
                d.accessMode = flags & O_ACCMODE;
                p.descriptors.push_back(d);
                // Raised before the number is returned to the caller, so a later call on the
                // descriptor finds the count above zero and takes the path through the lock.
                gOpenCount.fetch_add(1, std::memory_order_release);
                op.fd = fd;
                Fill(op, fd, 0);
            }
        }
    }
    return static_cast<int>(Finish(lock, p, op));
}

int Ioctl(Entry entry, int fd, unsigned long request, void *argument) {
    // When fd isn't one of the bus's, the block ends and releases the lock before the call is
    // passed on, so a foreign ioctl that blocks doesn't hold up the bus.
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
            // An injected failure leaves descriptor and sensor untouched. An injected success
            // still carries the request out, and then the given answer replaces the real one, even
            // where carrying it out met an error.
            if (!injected || op.result >= 0) {
                const long answer = op.result;
                const unsigned long value = op.argument;
                switch (request) {
                    case I2C_SLAVE:
                    case I2C_SLAVE_FORCE:
                        if (value > kMaxDeviceAddress) {
                            Fill(op, -1, EINVAL);
                        } else {
                            d->selected = true;
                            d->device = value;
                            // A select can switch the mode either way: the platform's command with
                            // the sensor's write address gives frames, and any other accepted
                            // select gives bytes as on the wire.
                            d->platformFrames =
                                request == kCmdSetDevice && value == kSensorWriteAddress;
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
                    case I2C_FUNCS:
                        if (argument == nullptr) {
                            Fill(op, -1, EFAULT);
                        } else {
                            *static_cast<unsigned long *>(argument) = I2C_FUNC_I2C;
                            Fill(op, 0, 0);
                        }
                        break;
                    case I2C_RDWR:
                        Transfer(p, argument, op);
                        break;
                    default:
                        Fill(op, -1, ENOTTY);
                        break;
                }
                if (injected) {
                    Fill(op, answer, 0);
                }
            }
            return static_cast<int>(Finish(lock, p, op));
        }
    }
    return NextAs<IoctlFn>(entry)(fd, request, argument);
}

long Read(Entry entry, int fd, void *buffer, std::size_t length, std::size_t bufferSize) {
    if (gOpenCount.load(std::memory_order_acquire) > 0) {
        Platform &p = platform();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (const Descriptor *d = Find(p, fd)) {
            // This can be true for the fortified entry alone, since plain read passes its length
            // as both values.
            if (length > bufferSize) {
                std::abort();  // the fortified read's buffer overflow
            }
            // Reads are answered, not recorded: the log is the driver's
            // traffic, and the driver never reads.
            long result = 0;
            int error = 0;
            // The order of the checks decides the errno: a null buffer of length 0 gives EFAULT
            // and not EOPNOTSUPP, and both are settled before it matters whether a sensor answers.
            if (d->accessMode == O_WRONLY) {
                result = -1, error = EBADF;
            } else if (buffer == nullptr) {
                result = -1, error = EFAULT;
            } else if (length == 0) {
                result = -1, error = EOPNOTSUPP;
            } else if (!Answers(p, *d)) {
                result = -1, error = ENXIO;
            } else {
                const std::size_t taken = std::min(length, kMaxMessageBytes);
                WireRead(p, static_cast<std::uint8_t *>(buffer), taken);
                result = static_cast<long>(taken);
            }
            lock.unlock();
            if (result < 0) {
                errno = error;
            }
            return result;
        }
    }
    if (entry == Entry::kReadChk) {
        return NextAs<ReadChkFn>(entry)(fd, buffer, length, bufferSize);
    }
    return RealRead(fd, buffer, length);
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
            // The bytes are copied before the faults and checks, so that refused writes are logged
            // with their content too; a null buffer logs none.
            if (bytes != nullptr) {
                op.bytes.assign(bytes, bytes + length);
            }
            if (!Injected(p, op)) {
                if (d->accessMode == O_RDONLY) {
                    Fill(op, -1, EBADF);
                } else if (bytes == nullptr) {
                    Fill(op, -1, EFAULT);
                } else if (d->platformFrames) {
                    // A frame must have the exact length, which is 4 with two-byte address and
                    // value. This comes before Answers, so a wrong length gives EINVAL even with
                    // no sensor there, and it keeps Decode inside the buffer.
                    if (length != d->addressBytes + d->valueBytes) {
                        Fill(op, -1, EINVAL);
                    } else if (!Answers(p, *d)) {
                        Fill(op, -1, ENXIO);
                    } else {
                        ApplyRegister(p, Decode(bytes, d->addressBytes),
                                      Decode(bytes + d->addressBytes, d->valueBytes));
                        op.applied = true;
                        Fill(op, static_cast<long>(length), 0);
                    }
                } else if (length == 0) {
                    Fill(op, -1, EOPNOTSUPP);
                } else if (!Answers(p, *d)) {
                    Fill(op, -1, ENXIO);
                } else {
                    // A long write is cut, not refused, and the count returned says so: 10000
                    // bytes give 8192.
                    const std::size_t taken = std::min(length, kMaxMessageBytes);
                    WireWrite(p, bytes, taken);
                    op.applied = true;
                    Fill(op, static_cast<long>(taken), 0);
                }
            }
            return Finish(lock, p, op);
        }
    }
    return RealWrite(fd, buffer, length);
}

int Close(int fd) {
    if (gOpenCount.load(std::memory_order_acquire) > 0) {
        Platform &p = platform();
        std::unique_lock<std::mutex> lock(p.mutex);
        if (Descriptor *d = Find(p, fd)) {
            Operation op;
            op.op = Op::kClose;
            op.fd = fd;
            // Copied now, because the erase below removes the entry that d points to.
            const int setAside = d->setAside;
            // The descriptor is gone whatever close answers.
            p.descriptors.erase(std::remove_if(p.descriptors.begin(), p.descriptors.end(),
                                               [fd](const Descriptor &e) { return e.fd == fd; }),
                                p.descriptors.end());
            gOpenCount.fetch_sub(1, std::memory_order_release);
            const int closed = RealClose(fd);
            const int error = errno;
            // The number is free again after the close, so the program's own descriptor goes back
            // onto it and the spare copy is closed.
            if (setAside >= 0) {
                dup2(setAside, fd);
                RealClose(setAside);
            }
            // Asked after the real close, so an injected failure changes the answer and nothing
            // else.
            if (!Injected(p, op)) {
                Fill(op, closed, error);
            }
            return static_cast<int>(Finish(lock, p, op));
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
    // A fault that takes the pause skips the checks, the sum and the sleep. Otherwise nanoseconds
    // from 0 to 999999999 pass, and 1000000000 gives EINVAL.
    if (!Injected(p, op)) {
        if (!valid) {
            Fill(op, -1, EFAULT);
        } else if (seconds < 0 || nanoseconds < 0 || nanoseconds >= kNsPerSecond) {
            Fill(op, -1, EINVAL);
        } else {
            // Added before the sleep, so a sleep cut short by a signal still counts in full: 1
            // second and 500 nanoseconds add 1000000500.
            p.pausedNs += seconds * kNsPerSecond + nanoseconds;
            if (p.realSleep) {
                // Sleep without holding the lock; the pause is logged after it.
                lock.unlock();
                const int slept = NextAs<SleepFn>(entry)(request, remaining);
                // Taken straight after the call, because locking again may change errno.
                const int error = errno;
                lock.lock();
                Fill(op, slept, error);
            } else {
                Fill(op, 0, 0);
            }
        }
    }
    return static_cast<int>(Finish(lock, p, op));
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

// Brings sensor, faults, switches and records back to their start. Open descriptors and the state
// file's path are kept. Nothing is saved here, so the file holds its old registers until the next
// applied write.
void Bus::Reset() {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.log.clear();
    p.writes.clear();
    p.faults.clear();
    PowerOn(p);
    p.pointer = 0;
    p.writeCounts.fill(0);
    p.deviceMissing = false;
    p.sensorMissing = false;
    p.realSleep = false;
    p.descriptorZero = false;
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

void Bus::HandOutDescriptorZero() {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    // Good for one open: Open clears it as soon as it has a descriptor to move.
    p.descriptorZero = true;
}

bool Bus::UseStateFile(const std::string &path, std::string *error) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    // Cleared first, so that after an empty path or a failed load nothing more is saved. An empty
    // path leaves the registers as they are; a failed load leaves them at power-on and gives the
    // reason through error, if that isn't null.
    p.statePath.clear();
    if (path.empty()) {
        return true;
    }
    std::string why;
    if (!LoadState(p, path, why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    p.statePath = path;
    return true;
}

std::string Bus::StateFile() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.statePath;
}

void Bus::SetObserver(std::function<void(const Operation &)> observer) {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.observer = std::move(observer);
}

void Bus::Inject(const Fault &fault) {
    Arm(fault);
}

// nth counts from 0 at the moment of arming: 0 takes the next operation of this kind, 2 the third
// from now.
void Bus::Fail(Op op, std::size_t nth, long result, int error) {
    Fault fault;
    fault.op = op;
    fault.skip = nth;
    fault.result = result;
    fault.error = error;
    Arm(fault);
}

// Ioctls with another request don't move this count, because Matches refuses them before seen is
// raised.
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

// Counts operations of all kinds in one row: armed before an open, an ioctl and a write, position
// 2 takes the write. Reads have no place in the row.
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
    // Failed and injected pauses are listed too, unlike in PausedNanoseconds; a null request shows
    // as 0 and 0.
    for (const Operation &op : p.log) {
        if (op.op == Op::kPause) {
            pauses.push_back({op.seconds, op.nanoseconds});
        }
    }
    return pauses;
}

// Failed and injected operations count as well, since the log holds them alike.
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

// Looks at the stored value directly, so it neither moves the read pointer nor depends on the
// sensor being present.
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

// The values go in as first row, last row, first column and last column. Register locks for each
// of them, so this method must not hold the lock itself.
Window Bus::OutputWindow() const {
    return {Register(chip::kYAddrStart), Register(chip::kYAddrEnd), Register(chip::kXAddrStart),
            Register(chip::kXAddrEnd)};
}

std::uint16_t Bus::FrameLengthLines() const {
    return Register(chip::kFrameLengthLines);
}
std::uint16_t Bus::LineLengthPixels() const {
    return Register(chip::kLineLengthPck);
}
std::uint16_t Bus::IntegrationLines() const {
    return Register(chip::kCoarseIntegrationTime);
}
std::uint16_t Bus::AnalogGainCode() const {
    return Register(chip::kAnalogGain);
}
std::uint16_t Bus::DigitalGain() const {
    return Register(chip::kGlobalGain);
}
// Follows the register alone: a soft reset written as 0x0001 leaves the stream bit clear, so this
// is false afterwards.
bool Bus::Streaming() const {
    return (Register(chip::kResetRegister) & chip::kStreamBit) != 0;
}

std::size_t Bus::SoftResets() const {
    Platform &p = platform();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.softResets;
}

}  // namespace ar0330::sim

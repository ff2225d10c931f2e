// The simulated bus: the platform's i2c bus driver behind /dev/i2c-0 with an
// AR0330 on it, for tests, benchmarks and the command-line simulator.
//
// Linking libar0330_simbus.so into a program puts the simulation under the C
// library's open, ioctl, write, close and nanosleep (and the other names the C
// library binds them to: open64, __open_2, __open64_2 and, on 32-bit targets
// with 64-bit time, __ioctl_time64 and __nanosleep64). The driver's own calls
// reach it unchanged, whether the driver is linked statically, linked as
// libar0330.so or loaded with dlopen, provided libar0330_simbus.so is one of
// the program's own libraries (linked, or named in LD_PRELOAD): only those come
// before the C library when symbols are looked up.
//
//  - open of "/dev/i2c-0" hands out a descriptor that is really open (a
//    descriptor of /dev/null), unless the device is missing or the open was
//    made to fail. The bus commands and frame writes on that descriptor go to
//    the simulated bus driver; closing it closes it for real. Everything else,
//    other paths and other descriptors, passes through to the C library.
//  - Every nanosleep of the process is a pause of the simulated platform. It
//    does not sleep unless real sleeping is switched on.
//  - Every operation on the bus and every pause is recorded in order, with
//    what was passed and the result returned.
//
// The bus driver's commands, on the descriptor:
//   0x0706  device select (i2c-dev's I2C_SLAVE_FORCE): the 7-bit device
//           address (0 to 0x7F) that the following frames go to.
//   0x0709  register-address width, 0x070A register-value width: 0 for one
//           byte, 1 for two bytes. A fresh descriptor has both at one byte.
// A frame write holds the register address and then the value, each low byte
// first, in exactly the widths set. It fails with ENXIO when no device answers
// at the selected address, EINVAL when its length does not match the widths
// and EBADF on a descriptor opened for reading only.
//
// The sensor answers at 0x20. Its register file holds 65536 registers of 16
// bits, all 0 at power-on. Writing a value with bit 0 set to 0x301A resets the
// sensor: every register returns to 0 and 0x301A keeps the value written less
// bit 0. Bit 2 of 0x301A starts streaming.
//
// The simulation is one object per process, reached through bus(). All of its
// functions may be called from any thread; the driver itself must not be
// entered from two threads at once.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ar0330::sim {

inline constexpr char kBusPath[] = "/dev/i2c-0";
inline constexpr std::uint16_t kSensorAddress = 0x20;

inline constexpr unsigned long kCmdSetDevice = 0x0706;
inline constexpr unsigned long kCmdSetRegisterWidth = 0x0709;
inline constexpr unsigned long kCmdSetValueWidth = 0x070A;

enum class Op { kOpen, kIoctl, kWrite, kClose, kPause };
const char *OpName(Op op);

// One recorded operation. Only the fields of its kind are set.
struct Operation {
    Op op = Op::kOpen;
    int fd = -1;  // the descriptor used; for open the one handed out, or -1

    std::string path;  // open
    int flags = 0;     // open: the flags as passed

    unsigned long request = 0;   // ioctl
    unsigned long argument = 0;  // ioctl: the third argument

    std::vector<std::uint8_t> bytes;  // write: everything handed over

    std::int64_t seconds = 0;      // pause: the request's seconds
    std::int64_t nanoseconds = 0;  // pause: the request's nanoseconds

    long result = 0;        // what the caller got back
    int error = 0;          // errno set along with a negative result, else 0
    bool injected = false;  // the result came from a fault (see Fault)
    bool applied = false;   // write: the frame reached the sensor's register file
};

// A register write that reached the sensor, decoded from its frame.
struct RegisterWrite {
    std::uint16_t address = 0;
    std::uint16_t value = 0;
    bool operator==(const RegisterWrite &other) const {
        return address == other.address && value == other.value;
    }
};

// A pause as requested.
struct Pause {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const Pause &other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

// The sensor's output window: inclusive first and last rows and columns
// (registers 0x3002, 0x3006, 0x3004, 0x3008).
struct Window {
    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;
    int Width() const { return lastColumn - firstColumn + 1; }
    int Height() const { return lastRow - firstRow + 1; }
};

// Makes operations fail. A fault matches operations of one kind (or of any
// kind), for ioctl optionally of one request; it skips the first `skip`
// matching operations after it was armed and then fails the next `count`
// (kForever: all that follow). A failed operation returns `result`, with
// errno set to `error` when the result is negative, and is not carried out
// unless said otherwise:
//  - open: no descriptor is handed out (use a negative result);
//  - ioctl: a negative result changes nothing; any other result is the
//    answer of a command that was carried out (a positive answer, say);
//  - write: the frame does not reach the sensor (a negative result, or 0 to 3
//    for a short write);
//  - close: the descriptor is closed all the same, as the kernel does;
//  - pause: no time passes.
// The first armed fault that matches an operation decides it.
struct Fault {
    static constexpr std::size_t kForever = static_cast<std::size_t>(-1);

    bool anyOp = false;  // true: operations of every kind match (see FailAt)
    Op op = Op::kWrite;
    bool anyRequest = true;  // ioctl: false to match `request` only
    unsigned long request = 0;
    std::size_t skip = 0;
    std::size_t count = 1;
    long result = -1;
    int error = EIO;
};

class Bus {
  public:
    // Powers the platform on afresh: forgets the log and every fault, clears
    // the register file, puts the device and the sensor back and switches
    // real sleeping and the observer off. Descriptors that are open stay open
    // and keep their settings: they belong to the program.
    void Reset();

    // --- Platform set-up -------------------------------------------------
    // Without the device node, open of /dev/i2c-0 fails with ENOENT.
    void SetDeviceMissing(bool missing);
    // Without the sensor, no device answers on the bus: frames fail with ENXIO.
    void SetSensorMissing(bool missing);
    // Pauses really sleep (for benchmarks and real-time runs); off by default.
    void SetRealSleep(bool real);
    // Called after each recorded operation, outside the simulation's lock
    // (for a live trace). Pass an empty function to stop.
    void SetObserver(std::function<void(const Operation &)> observer);

    // --- Faults ------------------------------------------------------------
    void Inject(const Fault &fault);
    // The nth (0-based) operation of a kind from now on returns `result`.
    void Fail(Op op, std::size_t nth, long result, int error = EIO);
    // The nth (0-based) ioctl with this request from now on returns `result`.
    void FailIoctl(unsigned long request, std::size_t nth, long result, int error = EIO);
    // The operation at this position from now on, counting operations of
    // every kind, returns `result`: a fault matrix walks every position.
    void FailAt(std::size_t position, long result, int error = EIO);
    void ClearFaults();

    // --- What happened -----------------------------------------------------
    std::vector<Operation> Log() const;
    std::size_t LogSize() const;
    // The frames that reached the sensor, in order.
    std::vector<RegisterWrite> Writes() const;
    // Every pause requested, in order.
    std::vector<Pause> Pauses() const;
    // The number of recorded operations of a kind, and of ioctls of one
    // request.
    std::size_t Count(Op op) const;
    std::size_t CountIoctl(unsigned long request) const;
    // Time the pauses took on the platform's clock, in nanoseconds, whether
    // slept for real or not.
    std::int64_t PausedNanoseconds() const;
    // Descriptors of /dev/i2c-0 open right now.
    std::size_t OpenDescriptors() const;

    // --- The sensor --------------------------------------------------------
    std::uint16_t Register(std::uint16_t address) const;
    // Register writes that reached the sensor since Reset (soft resets
    // included) for one address.
    std::size_t WriteCount(std::uint16_t address) const;
    Window OutputWindow() const;
    std::uint16_t FrameLengthLines() const;  // 0x300A
    std::uint16_t LineLengthPixels() const;  // 0x300C
    std::uint16_t IntegrationLines() const;  // 0x3012
    std::uint16_t AnalogGainCode() const;    // 0x3060
    std::uint16_t DigitalGain() const;       // 0x305E
    bool Streaming() const;                  // bit 2 of 0x301A
    std::size_t SoftResets() const;          // soft resets since Reset

  private:
    Bus() = default;
    friend Bus &bus();
};

// The simulation of this process.
Bus &bus();

}  // namespace ar0330::sim

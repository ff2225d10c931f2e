// SPDX-License-Identifier: MIT
// The simulated bus: the platform's i2c bus driver behind /dev/i2c-0 with an
// AR0330 on it, for tests, benchmarks and the command-line simulator.
//
// Linking libar0330_simbus.so into a program puts the simulation under the C
// library's open, ioctl, read, write, close and nanosleep (and the other names
// the C library binds them to: open64, __open_2, __open64_2, __read_chk and,
// on 32-bit targets with 64-bit time, __ioctl_time64 and __nanosleep64). The
// driver's own calls reach it unchanged, whether the driver is linked
// statically, linked as libar0330.so or loaded with dlopen, provided
// libar0330_simbus.so is one of the program's own libraries (linked, or named
// in LD_PRELOAD): only those come before the C library when symbols are looked
// up. Named in LD_PRELOAD it serves any unmodified program, such as i2c-tools.
//
//  - open of "/dev/i2c-0" or "/dev/i2c/0" hands out a descriptor that is
//    really open (a descriptor of /dev/null), unless the device is missing or
//    the open was made to fail. The bus commands, reads and writes on that
//    descriptor go to the simulated bus driver; closing it closes it for
//    real. Everything else, other paths and other descriptors, passes through
//    to the C library.
//  - Every nanosleep of the process is a pause of the simulated platform. It
//    does not sleep unless real sleeping is switched on.
//  - Every operation on the bus and every pause is recorded in order, with
//    what was passed and the result returned; reads are answered but not
//    recorded.
//
// Addresses. The sensor answers at its 7-bit device address (the chip
// model's kDeviceAddress); the platform's driver selects its 8-bit write
// address (kWriteAddress: the 7-bit address shifted left, read/write bit
// clear).
// Standard tools and I2C_RDWR messages use the 7-bit one. Device select is
// where the two meet, and it takes both.
//
// The descriptor speaks two interfaces over one sensor:
//
// The platform's bus driver, as the driver uses it (platform_protocol.h):
//   0x0706  device select (i2c-dev's I2C_SLAVE_FORCE), 0 to 0x7F. The sensor
//           answers when selected by its 8-bit write address, and the
//           descriptor then takes the platform's frames.
//   0x0709  register-address width, 0x070A register-value width: 0 for one
//           byte, 1 for two bytes. A fresh descriptor has both at one byte.
// A frame write holds the register address and then the value, each low byte
// first, in exactly the widths set. It fails with ENXIO when no device answers
// at the selected address, EINVAL when its length does not match the widths
// and EBADF on a descriptor opened for reading only. A fresh descriptor takes
// frames until a device is selected by a 7-bit address.
//
// Linux i2c-dev over a plain I2C adapter, as its standard tools use it
// (<linux/i2c-dev.h>, i2c_dev.h):
//   I2C_FUNCS          I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL: plain transfers and
//                      the kernel's SMBus emulation.
//   I2C_SLAVE, I2C_SLAVE_FORCE (0x0706, with any value but the 8-bit address)
//                      a 7-bit address, 0 to 0x7F (EINVAL above). Afterwards
//                      read and write carry the bytes exactly as on the wire,
//                      one message each of at most 8192 bytes.
//   I2C_RDWR           up to I2C_RDWR_IOCTL_MAX_MSGS messages of writes and
//                      reads in any mix, joined by repeated starts; addresses
//                      are 7-bit. Answers the number of messages.
//   I2C_SMBUS          turned into the I2C messages Linux's emulation builds
//                      (quick, byte, byte data, word data low byte first,
//                      process call, block write, I2C block), sent as I2C_RDWR
//                      sends them (smbus.h). So i2cdetect, i2cget, i2cset and
//                      i2cdump work as on a board.
// Bad transfers get what the kernel answers: EFAULT for a null argument or a
// null buffer, EINVAL for no messages or more than the limit or a message
// above 8192 bytes, EOPNOTSUPP for a length the device would send
// (I2C_M_RECV_LEN, which this adapter lacks: no SMBus block reads) and ENXIO
// for a message to any other address or with a 10-bit one: it is not
// acknowledged and ends the transfer, after the messages before it were
// carried out. A zero-length message is the address alone: acknowledged by
// the sensor, as the SMBus quick command of i2cdetect needs.
//
// The sensor is the chip model (ar0330_chip.h): its register map, power-on
// values, soft reset, streaming flag, and reads and writes as on the wire are
// the model's. The environment variable AR0330_SIM_CHIP_VERSION ("0x" and
// four hex digits) makes it report another chip version, to try a chip check;
// a value that does not read gets one line on standard error, and every open
// of the bus fails with EINVAL.
//
// The state file (state_file.h). When AR0330_SIM_STATE names a file, the
// sensor lives in it: each transfer takes the file's lock, starts from what
// the file holds (a missing file is a powered-on sensor) and, when it wrote,
// saves it there before it returns, so any number of processes can share
// one sensor. A save that fails fails the transfer with EIO, with one line
// naming the file. A file that does not read gets one line naming the file
// and line, and the open of the bus fails with EIO.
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

#include "ar0330_chip.h"
#include "bus_step.h"

namespace ar0330::sim {

inline constexpr char kBusPath[] = "/dev/i2c-0";
inline constexpr char kBusPathAlias[] = "/dev/i2c/0";
inline constexpr char kStateVariable[] = "AR0330_SIM_STATE";
inline constexpr char kChipVersionVariable[] = "AR0330_SIM_CHIP_VERSION";

// The sensor's 8-bit write address, which the platform's driver selects, and
// its 7-bit device address.
inline constexpr std::uint16_t kSensorWriteAddress = chip::kWriteAddress;
inline constexpr std::uint16_t kSensorDeviceAddress = chip::kDeviceAddress;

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
    // A platform frame (decoded, whether or not it was applied) or a pause:
    // the step it is; unset for every other operation.
    bool hasStep = false;
    BusStep step;
};

// A register write that reached the sensor, decoded from its frame.
using RegisterWrite = chip::RegisterWrite;

// A pause as requested.
struct Pause {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const Pause &other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

// The sensor's output window: inclusive first and last rows and columns.
using Window = chip::Window;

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
    // Powers the platform on afresh: forgets the log and every fault, puts
    // the register file at its power-on values, puts the device and the
    // sensor back and switches real sleeping, the observer and a pending
    // descriptor 0 off. Descriptors that are open stay open and keep their
    // settings: they belong to the program. The state file stays in use: the
    // next transfer starts from what it holds.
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
    // The next open of the bus hands out descriptor 0, as a process started
    // with its standard input closed gets. The program's own descriptor 0 is
    // set aside meanwhile and put back when the bus's is closed.
    void HandOutDescriptorZero();
    // Loads the sensor from a state file (see above; missing: powered on)
    // and saves it there after every transfer that writes; an empty path
    // stops saving. False, with the reason, for a file that does not read:
    // the sensor is then at power-on and nothing is saved.
    bool UseStateFile(const std::string &path, std::string *error = nullptr);
    std::string StateFile() const;  // empty when none is in use
    // Why the platform cannot come up (a chip version in the environment
    // that does not read); empty when it can.
    std::string SetupError() const;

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
    // The register writes in platform frames and the pauses of the log from
    // position `from` on, in order.
    std::vector<BusStep> Steps(std::size_t from = 0) const;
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
    // The registers written since Reset or the last soft reset, by address.
    std::vector<RegisterWrite> LeftSet() const;
    Window OutputWindow() const;
    // The registers with a role, as the chip model names them.
    std::uint16_t FrameLengthLines() const;
    std::uint16_t LineLengthPixels() const;
    std::uint16_t IntegrationLines() const;
    std::uint16_t AnalogGainCode() const;
    std::uint16_t DigitalGain() const;  // the global gain
    bool Streaming() const;
    std::size_t SoftResets() const;  // soft resets since Reset

  private:
    Bus() = default;
    friend Bus &bus();
};

// The simulation of this process.
Bus &bus();

}  // namespace ar0330::sim

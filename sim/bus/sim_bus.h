// SPDX-License-Identifier: MIT
// The simulated bus: the platform's i2c bus driver behind /dev/i2c-0 with an
// AR0330 on it (the chip model, ar0330_chip.h), for tests, benchmarks, the
// command-line simulator and, named in LD_PRELOAD, any unmodified program
// such as i2c-tools. It takes the place of the C library's open, ioctl, read,
// write, close and nanosleep for /dev/i2c-0 and /dev/i2c/0 and speaks two
// interfaces there: the platform's bus driver as the driver uses it
// (platform_protocol.h) and Linux i2c-dev over a plain I2C adapter (i2c_dev.h,
// smbus.h). Every nanosleep is a pause of the simulated platform, slept only
// when asked. Every operation and pause is recorded in order; reads are
// answered but not recorded. With AR0330_SIM_STATE the sensor lives in a
// state file shared by every process (state_file.h). The commands, the
// errno of each refusal and the environment are described once, in
// docs/architecture.md ("The simulated bus").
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

    long result = 0;        // what the caller got back
    int error = 0;          // errno set along with a negative result, else 0
    bool injected = false;  // the result came from a fault (see Fault)
    // A platform frame (decoded, whether or not it reached the sensor) or a
    // pause of a valid request: the step it is; unset for every other
    // operation.
    bool hasStep = false;
    BusStep step;
};

// A register write that reached the sensor, decoded from its frame.
using RegisterWrite = chip::RegisterWrite;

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
    // Loads the sensor from a state file (state_file.h; missing: powered on)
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

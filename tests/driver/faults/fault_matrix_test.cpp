// SPDX-License-Identifier: MIT
// The fault matrix: every operation position of every start-up sequence, of a
// register script, of pixel detect (on and off) and of the bus's open and
// close, failed with every answer the bus driver can give there. Each run must
// complete, print exactly one message per failed write (and its success line),
// and attempt every step in order.
//
// The expected run is derived from the clean run of the same scenario by the
// rules of the bus: a failed register-width command ends that register's
// write, a data-width answer other than 0 skips the frame, a frame write that
// does not take all 4 bytes is an error, a failed open or device select leaves
// the bus closed so that every later register write fails on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bus_fixture.h"

namespace ar0330::test {
namespace {

using sim::Op;
using sim::Operation;
using sim::RegisterWrite;

constexpr char kOpenError[] = "Open /dev/i2c-0 error!";
constexpr char kSetDevError[] = "CMD_SET_DEV error!";
constexpr char kRegWidthError[] = "CMD_SET_REG_WIDTH error!";
constexpr char kDataWidthError[] = "nolu_i2c write faild!";
constexpr char kWriteError[] = "I2C_WRITE error!";

// --- Scenarios -------------------------------------------------------------------

// A script of five writes and two pauses, one of them longer than a second.
constexpr std::uint32_t kScript[] = {
    0x301A0001, 0xFFFE0064, 0x30120200, 0x30600010, 0xFFFE05DC, 0x305E0080, 0x300A0600, 0xFFFF0000,
};

void OpenBus() {
    ASSERT_EQ(sensor_i2c_init(), 0);
}

void SelectImageMode(std::uint16_t width, std::uint16_t height) {
    ImageModeRequest request{width, height, 30.0f};
    ASSERT_EQ(cmos_set_image_mode(&request), 0);
}

struct Scenario {
    const char *name;
    void (*setup)();      // before the platform is powered on afresh
    void (*action)();     // the run that faults are injected into
    const char *success;  // the line a complete run ends with, or nullptr
    // The size of the run, stated independently of the clean run.
    std::size_t writes;
    std::size_t pauses;
    bool opens;       // the run opens the bus itself
    bool closes;      // the run closes the bus
    void (*check)();  // driver state after any run of the scenario, or nullptr
};

void StartedCheck() {
    EXPECT_EQ(bSensorInit, 1u);
}
void RebuildCheck() {
    EXPECT_EQ(bSnsRegsInfoInit, 0u);
    EXPECT_EQ(gu32BaseFrameLines, 1710u);
    EXPECT_EQ(gu32FrameLines, 1710u);
}
void UnchangedCheck() {
    EXPECT_EQ(bSnsRegsInfoInit, 1u);
    EXPECT_EQ(gu32BaseFrameLines, 1710u);
    EXPECT_EQ(gu32FrameLines, 1710u);
}
// The sync table is built before pixel detect is switched, so its flag has a
// state to keep or to clear.
void BuildTable() {
    SnsRegsInfo info{};
    ASSERT_EQ(cmos_get_sns_regs_info(&info), 0);
    OpenBus();
}

const Scenario kScenarios[] = {
    {"Start2M1080p", OpenBus, sensor_init_2M_1080p,
     "Aptina AR0330 sensor 2M-1080p 30fps init success!", 46, 5, false, false, nullptr},
    {"Start3M1296pMipi", OpenBus, sensor_init_3M_1296p_mipi,
     "Aptina AR0330 sensor 3M-1296p 30fps init success!", 46, 5, false, false, nullptr},
    {"Start3M1536pMipi", OpenBus, sensor_init_3M_1536p_mipi,
     "Aptina AR0330 sensor 3M-1536p 30fps init success!", 45, 5, false, false, nullptr},
    {"Start3M1296p", OpenBus, sensor_init_3M_1296p,
     "Aptina AR0330 sensor 3M-1296p 30fps init success!", 43, 1, false, false, nullptr},
    {"Start3M1536p", OpenBus, sensor_init_3M_1536p,
     "Aptina AR0330 sensor 3M-1536p 25fps DC init success!", 43, 1, false, false, nullptr},
    {"SensorInitMode1", [] { SelectImageMode(1920, 1080); }, sensor_init,
     "Aptina AR0330 sensor 2M-1080p 30fps init success!", 46, 5, true, false, StartedCheck},
    {"SensorInitMode2", [] { SelectImageMode(2048, 1536); }, sensor_init,
     "Aptina AR0330 sensor 3M-1536p 25fps DC init success!", 43, 1, true, false, StartedCheck},
    {"SensorInitMode3", [] { SelectImageMode(2304, 1296); }, sensor_init,
     "Aptina AR0330 sensor 3M-1296p 30fps init success!", 43, 1, true, false, StartedCheck},
    {"Script", OpenBus, [] { sensor_prog(kScript); }, nullptr, 5, 2, false, false, nullptr},
    {"PixelDetectOn", BuildTable, [] { cmos_set_pixel_detect(1); }, nullptr, 4, 0, false, false,
     UnchangedCheck},
    {"PixelDetectOff", BuildTable, [] { cmos_set_pixel_detect(0); }, nullptr, 1, 0, false, false,
     RebuildCheck},
    {"Stop", OpenBus, [] { EXPECT_EQ(sensor_exit(), 0); }, nullptr, 0, 0, false, true, nullptr},
};

// --- Failure kinds -----------------------------------------------------------------

// What a failure does to the rest of the run.
enum class Effect {
    kNone,            // answered, nothing else changes
    kEndsWrite,       // the register's data-width command and frame are not issued
    kSkipsFrame,      // the register's frame is not written
    kFrameLost,       // the frame was handed over and did not (fully) arrive
    kBusStaysClosed,  // open failed: no device select, every write fails
    kBusClosed,       // device select failed: the descriptor is closed again
};

struct Kind {
    const char *name;
    Op op;
    unsigned long request;  // ioctl only
    long result;
    int error;
    const char *message;  // printed once for the failure, or nullptr
    Effect effect;
};

const Kind kKinds[] = {
    {"OpenFails", Op::kOpen, 0, -1, ENOENT, kOpenError, Effect::kBusStaysClosed},
    {"DeviceSelectNegative", Op::kIoctl, sim::kCmdSetDevice, -1, EIO, kSetDevError,
     Effect::kBusClosed},
    {"DeviceSelectErrno", Op::kIoctl, sim::kCmdSetDevice, -6, ENXIO, kSetDevError,
     Effect::kBusClosed},
    {"RegWidthNegative", Op::kIoctl, sim::kCmdSetRegisterWidth, -1, EIO, kRegWidthError,
     Effect::kEndsWrite},
    {"RegWidthPositive", Op::kIoctl, sim::kCmdSetRegisterWidth, 1, 0, nullptr, Effect::kNone},
    {"DataWidthNegative", Op::kIoctl, sim::kCmdSetValueWidth, -1, EIO, kDataWidthError,
     Effect::kSkipsFrame},
    {"DataWidthPositive", Op::kIoctl, sim::kCmdSetValueWidth, 1, 0, kDataWidthError,
     Effect::kSkipsFrame},
    {"WriteNegative", Op::kWrite, 0, -1, ENXIO, kWriteError, Effect::kFrameLost},
    {"WriteNothing", Op::kWrite, 0, 0, 0, kWriteError, Effect::kFrameLost},
    {"WriteOneByte", Op::kWrite, 0, 1, 0, kWriteError, Effect::kFrameLost},
    {"WriteTwoBytes", Op::kWrite, 0, 2, 0, kWriteError, Effect::kFrameLost},
    {"WriteThreeBytes", Op::kWrite, 0, 3, 0, kWriteError, Effect::kFrameLost},
    {"PauseInterrupted", Op::kPause, 0, -1, EINTR, nullptr, Effect::kNone},
    {"CloseFails", Op::kClose, 0, -1, EIO, nullptr, Effect::kNone},
};

bool Matches(const Kind &kind, const Operation &op) {
    return op.op == kind.op && (op.op != Op::kIoctl || op.request == kind.request);
}

bool Applies(const Scenario &scenario, const Kind &kind) {
    switch (kind.op) {
        case Op::kOpen:
            return scenario.opens;
        case Op::kIoctl:
            return kind.request == sim::kCmdSetDevice ? scenario.opens : scenario.writes > 0;
        case Op::kWrite:
            return scenario.writes > 0;
        case Op::kPause:
            return scenario.pauses > 0;
        case Op::kClose:
            return scenario.closes;
    }
    return false;
}

// --- The expected run -----------------------------------------------------------

struct Outcome {
    std::vector<Operation> log;
    std::vector<RegisterWrite> applied;
    std::string printed;
};

struct Expected {
    std::vector<Operation> log;  // result and injected as expected
    std::vector<RegisterWrite> applied;
    std::string printed;
    bool busOpen = false;
};

RegisterWrite FrameOf(const Operation &op) {
    return {static_cast<std::uint16_t>(op.bytes[0] | op.bytes[1] << 8),
            static_cast<std::uint16_t>(op.bytes[2] | op.bytes[3] << 8)};
}

Operation Failed(Operation op, const Kind &kind) {
    op.result = kind.result;
    op.error = kind.result < 0 ? kind.error : 0;
    op.injected = true;
    op.step.applied = false;
    return op;
}

// The run with the operations for which `fails` holds failed by `kind`,
// derived from the clean run by the rules of the bus.
template <typename Fails>
Expected Derive(const Scenario &scenario, const Kind &kind, const Outcome &clean, Fails fails) {
    Expected e;
    e.busOpen = !scenario.opens;
    const std::vector<Operation> &log = clean.log;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const Operation &op = log[i];
        const bool fault = Matches(kind, op) && fails(i);
        if (op.op == Op::kIoctl && op.request == sim::kCmdSetRegisterWidth && !e.busOpen) {
            // The register's three operations go to descriptor -1, not to the bus.
            e.printed += std::string(kRegWidthError) + "\n";
            i += 2;
            continue;
        }
        if (!fault) {
            e.log.push_back(op);
            if (op.op == Op::kWrite && op.step.applied) {
                e.applied.push_back(FrameOf(op));
            }
            if (op.op == Op::kOpen) {
                e.busOpen = op.result >= 0;
            }
            if (op.op == Op::kClose) {
                e.busOpen = false;
            }
            continue;
        }
        e.log.push_back(Failed(op, kind));
        if (kind.message != nullptr) {
            e.printed += std::string(kind.message) + "\n";
        }
        switch (kind.effect) {
            case Effect::kNone:
                if (op.op == Op::kWrite && op.step.applied) {
                    e.applied.push_back(FrameOf(op));
                }
                if (op.op == Op::kClose) {
                    e.busOpen = false;
                }
                break;
            case Effect::kEndsWrite:
                i += 2;
                break;
            case Effect::kSkipsFrame:
                i += 1;
                break;
            case Effect::kFrameLost:
                break;
            case Effect::kBusStaysClosed:
                e.busOpen = false;
                i += 1;  // no device select
                break;
            case Effect::kBusClosed: {
                Operation close;
                close.op = Op::kClose;
                close.fd = op.fd;
                e.log.push_back(close);
                e.busOpen = false;
                break;
            }
        }
    }
    if (scenario.success != nullptr) {
        e.printed += std::string(scenario.success) + "\n";
    }
    return e;
}

std::string Describe(const Operation &op) {
    std::ostringstream out;
    out << sim::OpName(op.op);
    if (op.op == Op::kIoctl) {
        out << " 0x" << std::hex << op.request << " " << op.argument << std::dec;
    }
    if (op.op == Op::kWrite) {
        out << " [";
        for (std::uint8_t b : op.bytes) {
            out << " " << static_cast<int>(b);
        }
        out << " ]";
    }
    if (op.op == Op::kPause) {
        out << " " << op.step.pauseNs << "ns";
    }
    out << " -> " << op.result << (op.injected ? " (injected)" : "");
    return out.str();
}

// The same operation, with the same arguments and answer.
bool SameStep(const Operation &a, const Operation &b) {
    if (a.op != b.op || a.injected != b.injected) {
        return false;
    }
    // A closed descriptor's number is the system's; only its result matters.
    if (a.op == Op::kClose) {
        return a.injected ? a.result == b.result : true;
    }
    if (a.result != b.result || (a.result < 0 && a.error != b.error)) {
        return false;
    }
    switch (a.op) {
        case Op::kOpen:
            return a.path == b.path && a.flags == b.flags;
        case Op::kIoctl:
            return a.request == b.request && a.argument == b.argument;
        case Op::kWrite:
            return a.bytes == b.bytes;
        case Op::kPause:
            return a.hasStep == b.hasStep && a.step.pauseNs == b.step.pauseNs;
        case Op::kClose:
            break;
    }
    return true;
}

// --- The matrix ------------------------------------------------------------------

struct Cell {
    const Scenario *scenario;
    const Kind *kind;
};

std::ostream &operator<<(std::ostream &out, const Cell &cell) {
    return out << cell.scenario->name << "/" << cell.kind->name;
}

std::vector<Cell> Cells() {
    std::vector<Cell> cells;
    for (const Scenario &scenario : kScenarios) {
        for (const Kind &kind : kKinds) {
            if (Applies(scenario, kind)) {
                cells.push_back({&scenario, &kind});
            }
        }
    }
    return cells;
}

// Faults that fired, over every run of this process.
std::size_t gInjected = 0;
std::size_t gRuns = 0;

class FaultMatrixTest : public BusTest, public testing::WithParamInterface<Cell> {
  protected:
    const Scenario &S() const { return *GetParam().scenario; }
    const Kind &K() const { return *GetParam().kind; }

    // The scenario from a driver at its load-time state, with `arm` arming the
    // faults once the platform is powered on.
    template <typename Arm>
    Outcome Perform(Arm arm) {
        ResetDriver();
        Bus().Reset();
        S().setup();
        Bus().Reset();  // the log starts with the run; open descriptors stay
        arm();
        Outcome run;
        run.printed = Printed(S().action);
        run.log = Bus().Log();
        run.applied = Bus().Writes();
        Bus().ClearFaults();
        ++gRuns;
        for (const Operation &op : run.log) {
            gInjected += op.injected ? 1 : 0;
        }
        return run;
    }

    Outcome Clean() {
        Outcome clean = Perform([] {});
        std::size_t writes = 0;
        std::size_t pauses = 0;
        for (const Operation &op : clean.log) {
            writes += op.op == Op::kWrite && op.step.applied ? 1 : 0;
            pauses += op.op == Op::kPause ? 1 : 0;
        }
        EXPECT_EQ(writes, S().writes);
        EXPECT_EQ(pauses, S().pauses);
        EXPECT_EQ(clean.printed, S().success != nullptr ? std::string(S().success) + "\n" : "");
        return clean;
    }

    void Compare(const Outcome &run, const Expected &expected) {
        EXPECT_EQ(run.printed, expected.printed);
        EXPECT_EQ(run.log.size(), expected.log.size());
        for (std::size_t i = 0; i < std::min(run.log.size(), expected.log.size()); ++i) {
            if (!SameStep(run.log[i], expected.log[i])) {
                ADD_FAILURE() << "operation " << i << ": " << Describe(run.log[i]) << ", expected "
                              << Describe(expected.log[i]);
                break;
            }
        }
        EXPECT_EQ(run.applied, expected.applied);
        EXPECT_EQ(g_i2c_fd >= 0, expected.busOpen);
        EXPECT_EQ(Bus().OpenDescriptors(), expected.busOpen ? 1u : 0u);
        if (S().check != nullptr) {
            S().check();
        }
    }
};

// One fault at a time, at every position where the kind can occur.
TEST_P(FaultMatrixTest, EachPositionFailedAloneRunsToTheEnd) {
    const Outcome clean = Clean();
    std::size_t positions = 0;
    for (std::size_t p = 0; p < clean.log.size(); ++p) {
        if (!Matches(K(), clean.log[p])) {
            continue;
        }
        ++positions;
        SCOPED_TRACE("position " + std::to_string(p));
        const Outcome run = Perform([&] { Bus().FailAt(p, K().result, K().error); });
        Compare(run, Derive(S(), K(), clean, [p](std::size_t i) { return i == p; }));
        if (HasFailure()) {
            return;  // one failing position tells the story
        }
    }
    EXPECT_GT(positions, 0u);
}

// The same answer at every position of the kind at once.
TEST_P(FaultMatrixTest, EveryPositionFailedRunsToTheEnd) {
    const Outcome clean = Clean();
    const Outcome run = Perform([&] {
        sim::Fault fault;
        fault.op = K().op;
        fault.anyRequest = K().op != Op::kIoctl;
        fault.request = K().request;
        fault.count = sim::Fault::kForever;
        fault.result = K().result;
        fault.error = K().error;
        Bus().Inject(fault);
    });
    Compare(run, Derive(S(), K(), clean, [](std::size_t) { return true; }));
}

std::string CellName(const testing::TestParamInfo<Cell> &info) {
    return std::string(info.param.scenario->name) + "_" + info.param.kind->name;
}

INSTANTIATE_TEST_SUITE_P(Bus, FaultMatrixTest, testing::ValuesIn(Cells()), CellName);

// The missing device and the missing sensor, for a whole session start.
TEST_F(BusTest, MissingDeviceStartsWithOneMessagePerWrite) {
    sim::bus().SetDeviceMissing(true);
    const std::string printed = Printed(sensor_init);
    EXPECT_EQ(printed, std::string(kOpenError) + "\n" + RepeatedLine(kRegWidthError, 43) +
                           "Aptina AR0330 sensor 3M-1536p 25fps DC init success!\n");
    EXPECT_EQ(bSensorInit, 1u);
    EXPECT_LT(g_i2c_fd, 0);
    EXPECT_EQ(PausesNs().size(), 1u);
}

TEST_F(BusTest, MissingSensorStartsWithOneMessagePerWrite) {
    sim::bus().SetSensorMissing(true);
    const std::string printed = Printed(sensor_init);
    EXPECT_EQ(printed, RepeatedLine(kWriteError, 43) +
                           "Aptina AR0330 sensor 3M-1536p 25fps DC init success!\n");
    EXPECT_EQ(bSensorInit, 1u);
    EXPECT_GE(g_i2c_fd, 0);
    EXPECT_EQ(Bus().Count(Op::kWrite), 43u);
    EXPECT_TRUE(Bus().Writes().empty());
}

// Reports the size of the matrix when the whole program runs.
class Census : public testing::Environment {
  public:
    void TearDown() override {
        std::printf("fault matrix: %zu runs, %zu faults injected\n", gRuns, gInjected);
    }
};
const testing::Environment *const kCensus = testing::AddGlobalTestEnvironment(new Census);

}  // namespace
}  // namespace ar0330::test

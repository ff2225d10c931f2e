// SPDX-License-Identifier: MIT
// libFuzzer harness: an input is a sequence of calls into the driver, as the
// ISP host, the camera application and a faulty bus could make them in any
// order. After every call the driver's state, its sync table, the records it
// filled and the bus operations it made are checked against a model of what
// the driver must do; any difference is a finding and aborts.
//
// Input format, read from the front: one byte chooses a call (its top bit
// sends a callback through the table the host holds, when it holds one, or
// else through a table filled by the cmos_init_* functions), then the call's
// arguments, little-endian. A short input reads zeros past its end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ar0330/ar0330.h"
#include "bus/bus.h"
#include "exposure/ae.h"
#include "sim_bus.h"
#include "sim_host.h"
#include "state/state.h"
#include "tuning/awb.h"

namespace {

using ar0330::sim::Op;
using ar0330::sim::Operation;

// Replays one fuzzer input as a series of driver calls and compares the driver with a model after
// each of them. LLVMFuzzerInitialize stores reference records, LLVMFuzzerTestOneInput puts driver,
// simulators and model into the same start state, and Call then picks one handler at a time. A
// handler makes the driver call and brings gModel to the state the driver should now have;
// meanwhile Observe collects the bus operations in gSeen. CheckOperations and CheckState close
// each call, so a handler has to update the model before it returns, and gSeen has to be emptied
// before the driver is called.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "finding: %s (%s:%d, call %s)\n", #condition, __FILE__, __LINE__, \
                         gCallName);                                                               \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Printed with each finding. It points to a string literal from kCallNames and is empty while the
// start state is being checked.
const char *gCallName = "";

// --- Reading the input ---------------------------------------------------------------

class Input {
  public:
    // Keeps a pointer to the caller's bytes and copies nothing, so the data has to outlive the
    // reader.
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return next_ >= size_; }
    // At the end it gives 0 and stays where it is, so handlers can read their arguments without
    // asking how much is left.
    std::uint8_t U8() { return next_ < size_ ? data_[next_++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | U8() << 8); }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | static_cast<std::uint32_t>(U16()) << 16;
    }
    bool Bit() { return (U8() & 1) != 0; }
    // Interesting frame rates by index, or any float by its bits.
    float Fps() {
        // Clusters around the limits of the accepted range, 1 to 30: the next float above 30 and
        // the next below 1 must be treated as outside, and NaN must fail each comparison it meets.
        static const float kRates[] = {30.0f,
                                       1.0f,
                                       25.0f,
                                       29.97f,
                                       std::nextafter(30.0f, 31.0f),
                                       std::nextafter(1.0f, 0.0f),
                                       0.0f,
                                       -1.0f,
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       7.5f,
                                       12.34f};
        const std::uint8_t choice = U8();
        // Bytes 0 to 14 choose from the table. Any larger byte takes four more bytes and uses them
        // as the bits of a float, which reaches odd NaNs and denormals as well.
        if (choice < sizeof kRates / sizeof kRates[0]) {
            return kRates[choice];
        }
        const std::uint32_t bits = U32();
        float value;
        // Copying the bytes gives the float with exactly these bits; a cast would convert the
        // number.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Small numbers often, any number sometimes.
    std::uint32_t Number() {
        const std::uint8_t choice = U8();
        // A first byte up to 239 is the number itself. From 240 on it is discarded and the next
        // four bytes give the full 32-bit range.
        return choice < 0xF0 ? choice : U32();
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

// --- Caller-owned records with guard bytes -------------------------------------------

// A record of `size` bytes filled with a pattern, inside guard bytes; the
// driver may write only the record.
class Guarded {
  public:
    // A 4-byte record thus sits in a block of 132 bytes. As 64 is a multiple of the usual
    // alignments, the record is aligned as well as the start of the block, which As relies on.
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    // The guard pattern goes over the whole block first and the fill over the record afterwards.
    // The snapshot is taken here, so bytes a caller stores through Bytes() later are not part of
    // Before().
    Guarded(std::size_t size, std::uint8_t fill) : size_(size), block_(size + 2 * kGuard) {
        std::memset(block_.data(), kGuardByte, block_.size());
        std::memset(Bytes(), fill, size_);
        before_.assign(Bytes(), Bytes() + size_);
    }
    std::uint8_t *Bytes() { return block_.data() + kGuard; }
    template <typename T>
    T *As() {
        return reinterpret_cast<T *>(Bytes());
    }
    // The content before the call.
    const std::vector<std::uint8_t> &Before() const { return before_; }
    // Walks both guards in step, the one in front of the record and the one behind it.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (block_[i] != kGuardByte || block_[kGuard + size_ + i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }
    bool Unchanged() const {
        // Compares with the content from construction, so it is useful for records whose fill has
        // not been replaced by the caller.
        return std::memcmp(block_.data() + kGuard, before_.data(), size_) == 0;
    }

  private:
    std::size_t size_;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> before_;
};

template <typename T>
void Put(std::vector<std::uint8_t> &bytes, std::size_t offset, T value) {
    // memcpy allows any offset and stores the value in the byte order of the machine, the same in
    // which the driver fills its fields. The caller has to keep offset plus size inside the
    // vector.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// --- What the driver must do ---------------------------------------------------------

constexpr std::uint32_t kLoadFrameLines = 1710;
constexpr std::uint8_t kLoadImageMode = IMAGE_MODE_3M_1536P;
// The frame length goes into a 16-bit register, so a longer one is limited to this value.
constexpr std::uint32_t kMaxFrameLines = 65535;

// Gains in units of 1/1024, so 1024 is 1x and 8192 is 8x. The values must ascend, because
// AgainStep searches from the front and stops at the first one above the request. An index into
// this array is also what the driver hands out and takes back as the gain step.
constexpr std::uint32_t kAgainSteps[] = {1024, 1054, 1096, 1126, 1167, 1218, 1259, 1311, 1362, 1423,
                                         1484, 1556, 1638, 1720, 1822, 1925, 2048, 2181, 2345, 2519,
                                         2734, 2979, 3276, 3645, 4096, 4679, 5458, 6553, 8192};
constexpr std::size_t kAgainCount = sizeof kAgainSteps / sizeof kAgainSteps[0];

bool IsWdr(std::uint32_t mode) {
    return mode == WDR_MODE_2TO1_HALF_RATE_FRAME || mode == WDR_MODE_2TO1_FULL_RATE_FRAME;
}
bool IsImageMode(std::uint32_t mode) {
    // Relies on the three image modes having consecutive values.
    return mode >= IMAGE_MODE_2M_1080P && mode <= IMAGE_MODE_3M_1296P;
}

// The expected values of the driver's globals. Handlers work them out from the arguments and from
// the model itself, so an error in the driver's state is not copied into the expectation.
struct Model {
    std::uint8_t imageMode = kLoadImageMode;
    std::uint32_t wdrMode = WDR_MODE_NONE;
    std::uint32_t sensorInit = 0;
    std::uint32_t tableBuilt = 0;
    std::uint32_t frameLines = kLoadFrameLines;
    std::uint32_t baseFrameLines = kLoadFrameLines;
    // Says where the next integration time goes in WDR mode: 1 for the first of a pair, 0 for the
    // second.
    std::uint32_t wdrFirst = 1;
    char iniPath[ar0330::kIniPathSize] = {};
    SnsRegsInfo table{};
    // The table as of the last fetch with a valid destination; the next fetch compares against it
    // to find changed values.
    SnsRegsInfo previous{};
    // Whether the image mode was written from outside since the driver last
    // stored one, and the WDR mode of the last build of the table.
    bool imageModeFromOutside = false;
    bool everBuilt = false;
    bool wdrAtBuild = false;
};

Model gModel;

// Leaves wdrFirst and iniPath as they are, since the driver's global init does not touch their
// counterparts. PowerOn sets these two separately. wdrAtBuild can stay too, because it is read
// only after everBuilt is set again.
void ModelReset(Model &m) {
    m.imageMode = kLoadImageMode;
    m.wdrMode = WDR_MODE_NONE;
    m.sensorInit = 0;
    m.tableBuilt = 0;
    m.frameLines = m.baseFrameLines = kLoadFrameLines;
    m.table = SnsRegsInfo{};
    m.previous = SnsRegsInfo{};
    m.imageModeFromOutside = false;
    m.everBuilt = false;
}

struct EntryLayout {
    std::uint32_t reg;
    std::uint8_t delay;
};
// The position of an entry is part of the contract: integration time, analog gain, digital gain,
// then the frame length. WDR puts the second exposure in at index 3, with the same register and a
// delay of one frame, and moves the frame length to index 4.
constexpr EntryLayout kLinearLayout[] = {{0x3012, 0}, {0x3060, 0}, {0x305E, 0}, {0x300A, 0}};
constexpr EntryLayout kWdrLayout[] = {
    {0x3012, 0}, {0x3060, 0}, {0x305E, 0}, {0x3012, 1}, {0x300A, 0}};

std::size_t FrameLengthEntry(const Model &m) {
    // Depends on the WDR mode set now, not on the one the table was built with. A mode change
    // before the next fetch therefore already moves the place where a new frame length is stored.
    return IsWdr(m.wdrMode) ? 4 : 3;
}

void ModelFetch(Model &m, bool valid) {
    SnsRegsInfo &t = m.table;
    // A build fills in the layout and flags each entry but leaves u32Value alone, so values stored
    // before the first fetch are handed out by it.
    if (m.tableBuilt == 0) {
        const bool wdr = IsWdr(m.wdrMode);
        t.u32BusKind = 0;
        t.u32EntryCount = wdr ? 5 : 4;
        t.u8DelayWindow = 2;
        for (std::uint32_t i = 0; i < t.u32EntryCount; ++i) {
            const EntryLayout &layout = wdr ? kWdrLayout[i] : kLinearLayout[i];
            SnsRegEntry &e = t.astEntries[i];
            e.bWrite = 1;
            e.u8BusAddr = 0x20;
            e.u32RegisterBytes = 2;
            e.u32ValueBytes = 2;
            e.u32Register = layout.reg;
            e.u8FrameDelay = layout.delay;
        }
        m.tableBuilt = 1;
        m.everBuilt = true;
        m.wdrAtBuild = wdr;
    } else {
        // A value that differs from the last delivered one is flagged, all others lose their flag.
        // The second bound keeps the loop inside the array whatever the count says.
        for (std::uint32_t i = 0; i < t.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
            t.astEntries[i].bWrite =
                t.astEntries[i].u32Value != m.previous.astEntries[i].u32Value ? 1 : 0;
        }
        // Both exposures of a WDR pair go out on each fetch, even when neither changed.
        if (IsWdr(m.wdrMode)) {
            t.astEntries[0].bWrite = 1;
            t.astEntries[3].bWrite = 1;
        }
    }
    // A fetch without a destination does not count as delivered. If the gain changes and a null
    // fetch follows, the next valid fetch still sees the difference and flags the gain.
    if (valid) {
        m.previous = t;
    }
}

void ModelIniPath(Model &m, const char *path, std::int32_t *result) {
    // The full array is cleared first, because CheckState compares all of it and remains of a
    // longer earlier path would differ. It also means that a rejected path leaves the stored one
    // empty.
    std::memset(m.iniPath, 0, sizeof m.iniPath);
    if (path == nullptr) {
        std::strcpy(m.iniPath, "configs/ar0330_cfg.ini");
        *result = 0;
        return;
    }
    const std::size_t length = std::strlen(path);
    // With the 14 characters of the file name a path of 226 gives 240 characters before the
    // terminator.
    if (length > 226) {
        *result = -1;
        return;
    }
    std::memcpy(m.iniPath, path, length);
    // No separator is added: "cfg/" becomes "cfg/ar0330_cfg.ini", while "cfg" becomes
    // "cfgar0330_cfg.ini".
    std::strcpy(m.iniPath + length, "ar0330_cfg.ini");
    *result = 0;
}

// The state the driver must be in after every call.
void CheckState() {
    const Model &m = gModel;
    FUZZ_CHECK(gu8SensorImageMode == m.imageMode);
    FUZZ_CHECK(genSensorMode == m.wdrMode);
    FUZZ_CHECK(bSensorInit == m.sensorInit);
    FUZZ_CHECK(bSnsRegsInfoInit == m.tableBuilt);
    FUZZ_CHECK(gu32FrameLines == m.frameLines);
    FUZZ_CHECK(gu32BaseFrameLines == m.baseFrameLines);
    FUZZ_CHECK(bWdrFirstIntTime == m.wdrFirst);
    FUZZ_CHECK(std::memcmp(gacIniFilePath, m.iniPath, sizeof m.iniPath) == 0);
    // Covers the entire structure, including entries beyond the count. A fifth entry left from a
    // WDR build must therefore still be there, unchanged, after a linear rebuild.
    FUZZ_CHECK(std::memcmp(&g_stSnsRegsInfo, &m.table, sizeof m.table) == 0);
    FUZZ_CHECK(std::memcmp(&g_stPreSnsRegsInfo, &m.previous, sizeof m.previous) == 0);
    FUZZ_CHECK(sensor_i2c_addr == 0x20 && sensor_addr_byte == 2 && sensor_data_byte == 2);

    // The rules themselves, whatever the model says.
    FUZZ_CHECK(m.imageModeFromOutside || IsImageMode(gu8SensorImageMode));
    FUZZ_CHECK(bSensorInit <= 1 && bSnsRegsInfoInit <= 1 && bWdrFirstIntTime <= 1);
    FUZZ_CHECK(gu32FrameLines <= kMaxFrameLines && gu32BaseFrameLines <= kMaxFrameLines);
    FUZZ_CHECK(std::memchr(gacIniFilePath, '\0', sizeof gacIniFilePath) != nullptr);
    if (m.everBuilt) {
        const std::uint32_t count = g_stSnsRegsInfo.u32EntryCount;
        FUZZ_CHECK(count == 4 || count == 5);
        // Uses the mode at build time, since the current mode may have changed while the old table
        // is still in place.
        FUZZ_CHECK(count == (m.wdrAtBuild ? 5u : 4u));
    }
    if (bSnsRegsInfoInit == 0 && !m.everBuilt) {
        FUZZ_CHECK(g_stSnsRegsInfo.u32EntryCount == 0);
    }
    // One descriptor at most, and it is the driver's.
    const std::size_t open = ar0330::sim::bus().OpenDescriptors();
    FUZZ_CHECK(open <= 1);
    // A descriptor that is negative while one is open would be a leak, and the reverse would be a
    // stale descriptor.
    FUZZ_CHECK((g_i2c_fd >= 0) == (open == 1));
}

// --- The bus, as the driver used it during one call ----------------------------------

struct Seen {
    Op op;
    unsigned long request;
    unsigned long argument;
    std::uint8_t bytes[4];
    // The true length of the write, kept apart because bytes holds at most the first four.
    std::size_t length;
    bool validPause;  // a pause whose request reads as one (normalised)
    std::uint64_t pauseNs;
    long result;
    int fd;
    std::string path;
    int flags;
};
std::vector<Seen> gSeen;
int gBusFd = -1;  // the descriptor of the last successful open

// Installed as the observer of the simulated bus. It copies what the checks need into gSeen, so
// they can run after the driver call has returned.
void Observe(const Operation &op) {
    Seen seen{};
    seen.op = op.op;
    seen.request = op.request;
    seen.argument = op.argument;
    seen.length = op.bytes.size();
    if (!op.bytes.empty()) {
        // A longer write is cut here but not hidden, as CheckOperations requires the recorded
        // length to be exactly 4.
        std::memcpy(seen.bytes, op.bytes.data(), std::min<std::size_t>(op.bytes.size(), 4));
    }
    seen.validPause = op.hasStep;
    seen.pauseNs = op.step.pauseNs;
    seen.result = op.result;
    seen.fd = op.fd;
    seen.path = op.path;
    seen.flags = op.flags;
    // A failed open leaves the old number in place. A close does not clear it either, so the close
    // itself can still be matched against it.
    if (op.op == Op::kOpen && op.result >= 0) {
        gBusFd = static_cast<int>(op.result);
    }
    gSeen.push_back(seen);
}

// Every operation the driver makes is one the bus driver knows, with the
// driver's own arguments, on its own descriptor.
void CheckOperations() {
    for (const Seen &s : gSeen) {
        switch (s.op) {
            case Op::kOpen:
                FUZZ_CHECK(s.path == "/dev/i2c-0" && s.flags == O_RDWR);
                break;
            case Op::kIoctl:
                FUZZ_CHECK(s.fd == gBusFd);
                FUZZ_CHECK((s.request == ar0330::sim::kCmdSetDevice && s.argument == 0x20) ||
                           (s.request == ar0330::sim::kCmdSetRegisterWidth && s.argument == 1) ||
                           (s.request == ar0330::sim::kCmdSetValueWidth && s.argument == 1));
                break;
            case Op::kWrite:
                FUZZ_CHECK(s.fd == gBusFd && s.length == 4);
                break;
            case Op::kClose:
                FUZZ_CHECK(s.fd == gBusFd);
                break;
            case Op::kPause:
                FUZZ_CHECK(s.validPause);
                // The operand of a pause has 16 bits and counts milliseconds, which makes 65535 ms
                // the longest one possible.
                FUZZ_CHECK(s.pauseNs <= 65535000000ULL);
                FUZZ_CHECK(s.pauseNs % 1000000 == 0);
                break;
        }
    }
}

// A register write or a pause, as a caller asked for it.
struct Step {
    // For a pause the address has no meaning to the checks; the value then holds the length.
    bool pause;
    std::uint16_t address;
    std::uint16_t value;  // the pause in milliseconds
};

// The steps the bus saw, checked against the steps asked for: a register
// write begins with its register-width command (recorded whenever the bus
// is open); its frame, if it is written, carries the step's address and
// value. With the bus closed only the pauses reach the bus.
void CheckSteps(const std::vector<Step> &expected, bool busOpen) {
    // next is the first expected step not yet matched, and current is the write whose
    // register-width command was seen last. A write is used up by that command, so it counts as
    // done even when a fault keeps its frame off the bus.
    std::size_t next = 0;
    const Step *current = nullptr;
    for (const Seen &s : gSeen) {
        if (s.op == Op::kIoctl && s.request == ar0330::sim::kCmdSetRegisterWidth) {
            FUZZ_CHECK(busOpen);
            while (next < expected.size() && expected[next].pause && !busOpen) {
                ++next;
            }
            FUZZ_CHECK(next < expected.size() && !expected[next].pause);
            current = &expected[next++];
        } else if (s.op == Op::kWrite) {
            // A frame with no register-width command before it belongs to no step and is a
            // finding.
            FUZZ_CHECK(current != nullptr);
            FUZZ_CHECK(s.bytes[0] == (current->address & 0xFF) &&
                       s.bytes[1] == current->address >> 8 &&
                       s.bytes[2] == (current->value & 0xFF) && s.bytes[3] == current->value >> 8);
        } else if (s.op == Op::kPause) {
            // On a closed bus writes leave no trace, so those before this pause are passed over.
            // For write, write, pause the single pause seen is matched with the third step.
            if (!busOpen) {
                while (next < expected.size() && !expected[next].pause) {
                    ++next;
                }
            }
            FUZZ_CHECK(next < expected.size() && expected[next].pause);
            const std::uint16_t ms = expected[next++].value;
            FUZZ_CHECK(s.validPause && s.pauseNs == ms * 1000000ULL);
        }
    }
    // Writes after the last pause are just as invisible and have to be passed over before the
    // final count.
    if (!busOpen) {
        while (next < expected.size() && !expected[next].pause) {
            ++next;
        }
    }
    // Anything left is a step the driver did not perform.
    FUZZ_CHECK(next == expected.size());
}

std::size_t CountSeen(Op op, unsigned long request = 0) {
    std::size_t n = 0;
    for (const Seen &s : gSeen) {
        // The request is compared for commands only; for the other operations that argument is
        // ignored.
        n += s.op == op && (op != Op::kIoctl || s.request == request) ? 1 : 0;
    }
    return n;
}

// The result of one register write, from what the bus answered.
std::int32_t WriteResultFrom(std::size_t &at) {
    if (at >= gSeen.size() || gSeen[at].op != Op::kIoctl ||
        gSeen[at].request != ar0330::sim::kCmdSetRegisterWidth) {
        return -1;  // closed: the commands went to descriptor -1
    }
    // A register-width command fails on negative answers alone; zero and positive ones let the
    // write go on to its second command.
    if (gSeen[at++].result < 0) {
        return -1;
    }
    FUZZ_CHECK(at < gSeen.size() && gSeen[at].request == ar0330::sim::kCmdSetValueWidth);
    // The value-width command is judged more strictly: any answer other than 0 ends the write.
    if (gSeen[at++].result != 0) {
        return -1;
    }
    FUZZ_CHECK(at < gSeen.size() && gSeen[at].op == Op::kWrite);
    // All four bytes must have been taken; a short write counts as a failure. The index has moved
    // past each operation used, so the caller can check that nothing else followed.
    return gSeen[at++].result == 4 ? 0 : -1;
}

// --- References for the default records ------------------------------------------

std::vector<std::uint8_t> gIspLinear;
// One reference serves both WDR modes, so the record must not depend on which of the two is set.
std::vector<std::uint8_t> gIspWdr;
std::vector<std::uint8_t> gAwb;

// --- The calls -------------------------------------------------------------------

struct Tables {
    SensorExpFunction sensor;
    AeExpFunction ae;
    AwbExpFunction awb;
};

Tables TablesFor(bool viaHost) {
    Tables t{};
    // The tables are filled directly first, so each of the three has valid pointers even if the
    // host holds none.
    cmos_init_sensor_exp_function(&t.sensor);
    cmos_init_ae_exp_function(&t.ae);
    cmos_init_awb_exp_function(&t.awb);
    const auto &host = ar0330::sim::host();
    // The three tables are replaced one by one. A registration that failed part of the way leaves
    // the host with some of them, and the rest then come from the direct fill.
    if (viaHost && host.Sensor()) {
        t.sensor = *host.Sensor();
    }
    if (viaHost && host.Ae()) {
        t.ae = *host.Ae();
    }
    if (viaHost && host.Awb()) {
        t.awb = *host.Awb();
    }
    return t;
}

constexpr std::uint32_t kLongPauses[] = {100, 100, 34, 10, 30};
constexpr std::uint32_t kShortPauses[] = {100};

// A start-up sequence as the bus must see it: the number of register writes,
// the pauses and the first and last writes.
struct Sequence {
    void (*start)();
    std::size_t writes;
    const std::uint32_t *pauses;
    // Needed because the pointer beside it no longer carries the length of its array.
    std::size_t pauseCount;
    std::uint16_t lastReset;
};
// The order is fixed: CallSensorInit addresses rows by number, and CallSequence takes its byte
// modulo the five rows.
const Sequence kSequences[] = {
    {sensor_init_2M_1080p, 46, kLongPauses, 5, 0x0004},
    {sensor_init_3M_1296p_mipi, 46, kLongPauses, 5, 0x0004},
    {sensor_init_3M_1536p_mipi, 45, kLongPauses, 5, 0x0004},
    {sensor_init_3M_1296p, 43, kShortPauses, 1, 0x10DC},
    {sensor_init_3M_1536p, 43, kShortPauses, 1, 0x10DC},
};

void CheckSequence(const Sequence &sequence, bool busOpen) {
    std::vector<std::uint32_t> pauses;
    for (const Seen &s : gSeen) {
        if (s.op == Op::kPause) {
            // Checked before the narrowing below, which then holds at most 999.
            FUZZ_CHECK(s.validPause && s.pauseNs < 1000000000ULL);
            pauses.push_back(static_cast<std::uint32_t>(s.pauseNs / 1000000));
        }
    }
    // Must come before the comparison, as std::equal reads as many values from the expected array
    // as there were pauses.
    FUZZ_CHECK(pauses.size() == sequence.pauseCount);
    FUZZ_CHECK(std::equal(pauses.begin(), pauses.end(), sequence.pauses));
    // Counts commands rather than frames, because a fault can suppress a frame but not the first
    // command of a write. With the bus closed none is recorded.
    FUZZ_CHECK(CountSeen(Op::kIoctl, ar0330::sim::kCmdSetRegisterWidth) ==
               (busOpen ? sequence.writes : 0));
    const Seen *first = nullptr;
    const Seen *last = nullptr;
    for (const Seen &s : gSeen) {
        if (s.op == Op::kWrite) {
            first = first == nullptr ? &s : first;
            last = &s;
        }
    }
    // The first and last frame seen are those of the sequence only if none was lost to a fault, so
    // the check is left out when the count falls short.
    if (first != nullptr && CountSeen(Op::kWrite) == sequence.writes) {
        FUZZ_CHECK(first->bytes[0] == 0x1A && first->bytes[1] == 0x30 && first->bytes[2] == 0x01 &&
                   first->bytes[3] == 0x00);
        FUZZ_CHECK(last->bytes[0] == 0x1A && last->bytes[1] == 0x30 &&
                   last->bytes[2] == (sequence.lastReset & 0xFF) &&
                   last->bytes[3] == sequence.lastReset >> 8);
    }
}

void CallI2cInit() {
    // Read before the call, which changes it.
    const bool wasOpen = g_i2c_fd >= 0;
    const std::int32_t result = sensor_i2c_init();
    if (wasOpen) {
        // With the bus already open the call succeeds without a single bus operation.
        FUZZ_CHECK(result == 0 && gSeen.empty());
        return;
    }
    FUZZ_CHECK(!gSeen.empty() && gSeen[0].op == Op::kOpen);
    if (gSeen[0].result < 0) {
        FUZZ_CHECK(result == -1 && gSeen.size() == 1 && g_i2c_fd < 0);
        return;
    }
    FUZZ_CHECK(gSeen.size() >= 2 && gSeen[1].op == Op::kIoctl &&
               gSeen[1].request == ar0330::sim::kCmdSetDevice);
    if (gSeen[1].result < 0) {
        // A descriptor without a selected device is given up again.
        FUZZ_CHECK(result == gSeen[1].result && g_i2c_fd < 0);
        FUZZ_CHECK(gSeen.size() == 3 && gSeen[2].op == Op::kClose);
        return;
    }
    FUZZ_CHECK(result == 0 && gSeen.size() == 2 && g_i2c_fd == gSeen[0].result);
}

void CallSensorInit(const Tables &t) {
    const bool wasOpen = g_i2c_fd >= 0;
    t.sensor.pfn_sensor_init();
    // The bus part: an open and a device select when it was closed.
    std::size_t at = 0;
    if (!wasOpen) {
        // at counts the operations of the bus part: 1 after a failed open, 2 after open and device
        // select, 3 when the select failed and the descriptor was closed again.
        FUZZ_CHECK(!gSeen.empty() && gSeen[0].op == Op::kOpen);
        at = 1;
        if (gSeen[0].result >= 0) {
            FUZZ_CHECK(gSeen.size() >= 2 && gSeen[1].op == Op::kIoctl &&
                       gSeen[1].request == ar0330::sim::kCmdSetDevice);
            at = 2;
            if (gSeen[1].result < 0) {
                FUZZ_CHECK(gSeen.size() >= 3 && gSeen[2].op == Op::kClose);
                at = 3;
            }
        }
    }
    // Removes the bus part, so that CheckSequence sees the operations of the sequence alone.
    gSeen.erase(gSeen.begin(), gSeen.begin() + static_cast<std::ptrdiff_t>(at));
    const std::uint8_t mode = gModel.imageMode;
    if (!IsImageMode(mode)) {
        // For an unknown mode the bus has been opened but no sequence may run, and the started
        // flag keeps its value.
        FUZZ_CHECK(gSeen.empty());
        return;
    }
    // Indexed by the image mode and giving a row of kSequences: mode 1 runs row 0, mode 2 row 4
    // and mode 3 row 3. Entry 0 is a filler, as mode 0 has already returned.
    static const std::size_t kSequenceOfMode[] = {0, 0, 4, 3};
    // The descriptor is read again here because the call may have opened the bus, or tried to and
    // failed.
    CheckSequence(kSequences[kSequenceOfMode[mode]], g_i2c_fd >= 0);
    gModel.sensorInit = 1;
}

void CallExit(bool viaTable, const Tables &t) {
    // Exit on a closed bus must report -1 and make no operation; on an open one exactly one close
    // is expected.
    const bool wasOpen = g_i2c_fd >= 0;
    const std::int32_t result = viaTable ? t.sensor.pfn_sensor_exit() : sensor_i2c_exit();
    FUZZ_CHECK(result == (wasOpen ? 0 : -1));
    // A failed open leaves its negative result; a close leaves -1.
    FUZZ_CHECK(wasOpen ? g_i2c_fd == -1 : g_i2c_fd < 0);
    FUZZ_CHECK(CountSeen(Op::kClose) == (wasOpen ? 1u : 0u) &&
               gSeen.size() == CountSeen(Op::kClose));
}

void CallSetImageMode(Input &in, const Tables &t) {
    // Null for one in sixteen values of the byte, so most inputs still reach the size and rate
    // checks.
    const bool null = (in.U8() & 0x0F) == 0;
    // Initialisers in braces are evaluated from left to right, so width, height and rate are read
    // from the input in that order.
    ImageModeRequest request{in.U16(), in.U16(), in.Fps()};
    // The request is the caller's: read, never written.
    Guarded record(sizeof request, 0);
    std::memcpy(record.Bytes(), &request, sizeof request);
    // Copied after the request was stored, because the snapshot inside the record still shows the
    // zero fill.
    Guarded fresh = record;
    const std::int32_t result =
        t.sensor.pfn_cmos_set_image_mode(null ? nullptr : record.As<ImageModeRequest>());
    FUZZ_CHECK(record.GuardsIntact() &&
               std::memcmp(record.Bytes(), fresh.Bytes(), sizeof request) == 0);
    // Happens for each request, including null and refused ones: the next fetch rebuilds the table
    // in any case.
    gModel.tableBuilt = 0;
    std::int32_t expected = -1;
    if (!null) {
        std::uint8_t mode = 0;
        // The first size that fits wins, so the order of the tests decides. 1920 by 1200 is too
        // high for mode 1 and gets mode 2, while 2304 by 1296 is too wide for mode 2 and gets mode
        // 3.
        if (request.u16Width <= 1920 && request.u16Height <= 1080) {
            mode = 1;
        } else if (request.u16Width <= 2048 && request.u16Height <= 1536) {
            mode = 2;
        } else if (request.u16Width <= 2304 && request.u16Height <= 1296) {
            mode = 3;
        }
        // NaN fails the comparison and is refused. Choosing the current mode again is refused as
        // well once the sensor has been started, but accepted before that.
        if (mode != 0 && request.f32Fps <= 30.0f &&
            !(gModel.sensorInit != 0 && mode == gModel.imageMode)) {
            gModel.imageMode = mode;
            gModel.imageModeFromOutside = false;
            expected = 0;
        }
    }
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(gSeen.empty());
}

void CallInifilePath(Input &in) {
    if ((in.U8() & 0x07) == 0) {
        std::int32_t expected = 0;
        ModelIniPath(gModel, nullptr, &expected);
        FUZZ_CHECK(sensor_set_inifile_path(nullptr) == expected);
        return;
    }
    // A terminated path of any length, in a buffer of exactly its size.
    std::size_t length = in.U8();
    if ((length & 0x80) != 0) {
        // Gives lengths from 200 to 263, which lie on both sides of the limit.
        length = 200 + (length & 0x3F);  // near the limit of 226
    }
    // Sized to the path and its terminator, so a memory checker notices a read of even one byte
    // too many.
    std::vector<char> path(length + 1);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(in.U8());
        // A zero byte would end the path early, and its length would no longer be the one chosen
        // above.
        path[i] = c == '\0' ? 'x' : c;
    }
    path[length] = '\0';
    std::int32_t expected = 0;
    ModelIniPath(gModel, path.data(), &expected);
    FUZZ_CHECK(sensor_set_inifile_path(path.data()) == expected);
}

void CallIspDefault(Input &in, const Tables &t) {
    if ((in.U8() & 0x0F) == 0) {
        FUZZ_CHECK(t.sensor.pfn_cmos_get_isp_default(nullptr) == -1);
        return;
    }
    // The fill comes from the input while the reference was made over 0x5A. A byte the driver
    // leaves unwritten would keep its fill and differ from the reference for almost any input.
    Guarded record(sizeof(IspCmosDefault), in.U8());
    FUZZ_CHECK(t.sensor.pfn_cmos_get_isp_default(record.As<IspCmosDefault>()) == 0);
    FUZZ_CHECK(record.GuardsIntact());
    // Chosen by the model's mode. An unknown mode written from outside is not WDR and has to give
    // the linear record.
    const std::vector<std::uint8_t> &reference = IsWdr(gModel.wdrMode) ? gIspWdr : gIspLinear;
    FUZZ_CHECK(std::memcmp(record.Bytes(), reference.data(), reference.size()) == 0);
}

void CallBlackLevel(Input &in, const Tables &t) {
    if ((in.U8() & 0x0F) == 0) {
        FUZZ_CHECK(t.sensor.pfn_cmos_get_isp_black_level(nullptr) == -1);
        return;
    }
    Guarded record(sizeof(IspBlackLevel), in.U8());
    FUZZ_CHECK(t.sensor.pfn_cmos_get_isp_black_level(record.As<IspBlackLevel>()) == 0);
    FUZZ_CHECK(record.GuardsIntact());
    const IspBlackLevel *level = record.As<IspBlackLevel>();
    FUZZ_CHECK(level->u32Reserved == 0);
    for (std::uint16_t value : level->au16BlackValue) {
        FUZZ_CHECK(value == 168);
    }
}

void CallRegsInfo(Input &in, const Tables &t) {
    const bool null = (in.U8() & 0x07) == 0;
    Guarded record(sizeof(SnsRegsInfo), in.U8());
    const std::int32_t result =
        t.sensor.pfn_cmos_get_sns_regs_info(null ? nullptr : record.As<SnsRegsInfo>());
    // Runs for a null destination too, since the driver still builds the table or updates its
    // flags before it reports the error.
    ModelFetch(gModel, !null);
    FUZZ_CHECK(result == (null ? -1 : 0));
    FUZZ_CHECK(record.GuardsIntact());
    if (null) {
        FUZZ_CHECK(record.Unchanged());
    } else {
        // The caller's copy must match the driver's table byte for byte, flags included.
        FUZZ_CHECK(std::memcmp(record.Bytes(), &gModel.table, sizeof(SnsRegsInfo)) == 0);
    }
    FUZZ_CHECK(gSeen.empty());
}

void CallPixelDetect(Input &in, const Tables &t) {
    const std::uint32_t on = in.Number();
    t.sensor.pfn_cmos_set_pixel_detect(on);
    const std::uint8_t mode = gModel.imageMode;
    if (!IsImageMode(mode)) {
        // An image mode outside the range makes the call do nothing at all; the base length and
        // the table flag stay as they are.
        FUZZ_CHECK(gSeen.empty());
        return;
    }
    // A fifth of the lines of one second: 51300 / 5 is 10260 and 39270 / 5 is 7854.
    const std::uint16_t frame = mode == IMAGE_MODE_3M_1536P ? 10260 : 7854;
    std::vector<Step> steps;
    if (on != 0) {
        steps = {{false, 0x300A, frame},
                 {false, 0x3012, static_cast<std::uint16_t>(frame - 2)},
                 {false, 0x3060, 0x1300},
                 {false, 0x305E, 0x0080}};
    } else {
        gModel.baseFrameLines = std::min(gModel.baseFrameLines, kMaxFrameLines);
        steps = {{false, 0x300A, static_cast<std::uint16_t>(gModel.baseFrameLines)}};
        // Set only when switching off. The next fetch then flags all entries, which puts back the
        // exposure and gains that on had overwritten.
        gModel.tableBuilt = 0;
    }
    CheckSteps(steps, g_i2c_fd >= 0);
}

void CallAeDefault(Input &in, const Tables &t) {
    if ((in.U8() & 0x0F) == 0) {
        FUZZ_CHECK(t.ae.pfn_cmos_get_ae_default(nullptr) == -1);
        return;
    }
    Guarded record(sizeof(AeSensorDefault), in.U8());
    FUZZ_CHECK(t.ae.pfn_cmos_get_ae_default(record.As<AeSensorDefault>()) == 0);
    FUZZ_CHECK(record.GuardsIntact());
    // Starts from the content before the call, so each byte not listed below is required to stay
    // untouched.
    std::vector<std::uint8_t> expected = record.Before();
    const bool wdr = IsWdr(gModel.wdrMode);
    const std::uint32_t b = gModel.baseFrameLines;
    const std::uint8_t head[5] = {static_cast<std::uint8_t>(wdr ? 12 : 13),
                                  static_cast<std::uint8_t>(wdr ? 24 : 40), 96, 128, 56};
    std::memcpy(expected.data(), head, sizeof head);
    const struct {
        std::size_t offset;
        // Pairs of byte offset and value. The entries with b follow the base frame length: for
        // 1710 lines offset 8 holds 1710 * 30 / 2 = 25650 and offset 44 holds 1708.
        std::uint32_t value;
    } words[] = {{8, b * 30 / 2}, {12, 0},    {32, b},     {36, 65535}, {44, b - 2}, {48, 2},
                 {52, 65535},     {56, 2},    {60, 1},     {68, 0},     {72, 8192},  {76, 1024},
                 {80, 8192},      {84, 1024}, {88, 2},     {100, 2047}, {104, 128},  {108, 2047},
                 {112, 128},      {116, 1},   {128, 1024}, {132, 256},  {136, 8},    {140, 0},
                 {400, 0},        {404, 0},   {2884, 10},  {2888, 0}};
    for (const auto &w : words) {
        Put(expected, w.offset, w.value);
    }
    Put(expected, 64, 1.0f);
    // 1/128, a power of two and so exact as a float, which lets the bytes be compared directly.
    Put(expected, 92, 0.0078125f);
    Put(expected, 120, 0.0078125f);
    FUZZ_CHECK(std::memcmp(record.Bytes(), expected.data(), expected.size()) == 0);
}

void CallSetFps(Input &in, const Tables &t) {
    const float fps = in.Fps();
    Guarded record(sizeof(AeSensorDefault), in.U8());
    t.ae.pfn_cmos_set_fps(fps, record.As<AeSensorDefault>());
    FUZZ_CHECK(record.GuardsIntact());
    std::vector<std::uint8_t> expected = record.Before();
    const std::uint8_t mode = gModel.imageMode;
    // Outside 1 to 30, for NaN and for an unknown image mode nothing changes, neither in the
    // record nor in the state.
    if (IsImageMode(mode) && fps >= 1.0f && fps <= 30.0f) {
        // Lines per second: 39270 / 30 gives 1309 lines and 51300 / 30 gives 1710. The largest
        // result, 51300 at one frame a second, still fits the register, so no limit is needed
        // here.
        const float rate = mode == IMAGE_MODE_3M_1536P ? 51300.0f : 39270.0f;
        // volatile forces the quotient into a float before it is cut to an integer. Extra
        // precision kept in a register could otherwise give another line count near a whole
        // number. For 29.97 the quotient is about 1310.3 and the result 1310.
        const volatile float quotient = rate / fps;
        const auto lines = static_cast<std::uint32_t>(quotient);
        gModel.frameLines = gModel.baseFrameLines = lines;
        // The new length goes straight into the table, where the next fetch finds it as a changed
        // value.
        gModel.table.astEntries[FrameLengthEntry(gModel)].u32Value = lines;
        const volatile float product = static_cast<float>(lines) * fps;
        // Rounded in two steps, product first and then half, because the result is compared bit
        // for bit. At 30 frames a second 1309 lines give 19635.
        const volatile float half = product * 0.5f;
        Put(expected, 16, fps);
        Put(expected, 32, lines);
        Put(expected, 40, lines);
        Put(expected, 44, lines - 2);
        Put(expected, 8, static_cast<std::uint32_t>(half));
    }
    FUZZ_CHECK(std::memcmp(record.Bytes(), expected.data(), expected.size()) == 0);
}

void CallSetFrameLines(Input &in, const Tables &t) {
    // Half of the inputs stay within 16 bits, the others use the full range and mostly run into
    // the limit.
    const std::uint32_t requested = (in.U8() & 1) != 0 ? in.U32() : in.U16();
    Guarded record(sizeof(AeSensorDefault), in.U8());
    t.ae.pfn_cmos_set_frame_lines(requested, record.As<AeSensorDefault>());
    FUZZ_CHECK(record.GuardsIntact());
    const std::uint32_t lines = std::min(requested, kMaxFrameLines);
    // The base length is left alone, so switching pixel detect off later still restores the frame
    // of the configured rate.
    gModel.frameLines = lines;
    gModel.table.astEntries[FrameLengthEntry(gModel)].u32Value = lines;
    std::vector<std::uint8_t> expected = record.Before();
    Put(expected, 40, lines);
    Put(expected, 44, lines - 2);
    FUZZ_CHECK(std::memcmp(record.Bytes(), expected.data(), expected.size()) == 0);
}

void ModelIntTime(std::uint32_t lines) {
    Model &m = gModel;
    // In linear mode each time goes to entry 0. Setting wdrFirst here makes a later switch to WDR
    // start with the first half of a pair.
    if (!IsWdr(m.wdrMode)) {
        m.table.astEntries[0].u32Value = lines;
        m.wdrFirst = 1;
    } else if (m.wdrFirst != 0) {
        m.table.astEntries[0].u32Value = lines;
        m.wdrFirst = 0;
    } else {
        m.table.astEntries[3].u32Value = lines;
        m.wdrFirst = 1;
    }
}

// Written out as a constexpr function so that the static_assert below can evaluate the whole
// search at compile time.
constexpr double Distance(double a, double b) {
    return a < b ? b - a : a - b;
}

// The code the driver must write for a gain step: of the chip's codes, the one
// whose gain as the chip model reads it lies nearest the step's gain; beyond
// the steps, 1x.
constexpr std::uint32_t GainCode(std::uint32_t index) {
    if (index >= kAgainCount) {
        return 0;
    }
    // Step 16 is 2048 / 1024 = 2.0, which the chip model assigns to code 0x10.
    const double wanted = kAgainSteps[index] / 1024.0;
    std::uint32_t best = 0;
    // Goes up from code 1 to the first value the chip model does not accept as a code. Code 0 is
    // the starting candidate, and a tie keeps the lower code.
    for (std::uint32_t code = 1; ar0330::sim::chip::IsAnalogGainCode(code); ++code) {
        if (Distance(ar0330::sim::chip::AnalogGainOfCode(code), wanted) <
            Distance(ar0330::sim::chip::AnalogGainOfCode(best), wanted)) {
            best = code;
        }
    }
    return best;
}

// Each step lies within 0.5 % of its code's gain, and the chip's codes lie at
// least 3 % apart, so the nearest code is the step's own.
constexpr bool StepsMatchTheirCodes() {
    for (std::uint32_t i = 0; i < kAgainCount; ++i) {
        const double gain = ar0330::sim::chip::AnalogGainOfCode(GainCode(i));
        if (Distance(gain, kAgainSteps[i] / 1024.0) > 0.005 * gain) {
            return false;
        }
    }
    return true;
}
// Ties the step list to the chip model: a change in either that moves a step away from its code
// stops the build.
static_assert(StepsMatchTheirCodes());
// Pins the steps for 1x, 2x, 4x and 8x to fixed codes, as a check that does not depend on the
// search alone.
static_assert(GainCode(0) == 0x00 && GainCode(16) == 0x10 && GainCode(24) == 0x20 &&
              GainCode(28) == 0x30);

void ModelGains(std::uint32_t index, std::uint32_t digital) {
    // Entries 1 and 2 are the gains in both layouts, so the WDR mode does not matter here. An
    // index of 29 or more gives code 0, which is 1x.
    gModel.table.astEntries[1].u32Value = GainCode(index);
    gModel.table.astEntries[2].u32Value = digital;
}

// Rounds down to a step; returns the step's index.
std::uint32_t AgainStep(std::uint32_t gain) {
    if (gain >= 8192) {
        return 28;
    }
    // Starting at 1 makes a gain below 1024 come out as step 0. A gain of 1500 passes 1484 at
    // index 10, stops at 1556 and gives step 10.
    std::uint32_t i = 1;
    while (i < kAgainCount && kAgainSteps[i] <= gain) {
        ++i;
    }
    return i - 1;
}

void CallCalcAgain(std::uint32_t requested, const Tables &t, std::uint32_t *indexOut) {
    Guarded gain(sizeof(std::uint32_t), 0);
    Guarded index(sizeof(std::uint32_t), 0xEE);
    // The gain is both input and output: it carries the request in and must come back as the value
    // of the chosen step.
    std::memcpy(gain.Bytes(), &requested, sizeof requested);
    t.ae.pfn_cmos_calc_again(gain.As<std::uint32_t>(), index.As<std::uint32_t>());
    FUZZ_CHECK(gain.GuardsIntact() && index.GuardsIntact());
    const std::uint32_t step = AgainStep(requested);
    FUZZ_CHECK(*index.As<std::uint32_t>() == step);
    FUZZ_CHECK(*gain.As<std::uint32_t>() == kAgainSteps[step]);
    // The result may not exceed the request, except that requests below 1x are raised to 1024.
    FUZZ_CHECK(kAgainSteps[step] <= std::max<std::uint32_t>(requested, 1024));
    *indexOut = step;
}

void CallIntTimeMax(Input &in, const Tables &t) {
    const std::uint32_t ratio = in.Number();
    if ((in.U8() & 0x0F) == 0) {
        // Null is accepted without a return value to check, so the state check after the call is
        // what remains.
        t.ae.pfn_cmos_get_int_time_max(ratio, nullptr);
        return;
    }
    Guarded result(sizeof(std::uint32_t), in.U8());
    t.ae.pfn_cmos_get_int_time_max(ratio, result.As<std::uint32_t>());
    FUZZ_CHECK(result.GuardsIntact());
    if (!IsWdr(gModel.wdrMode)) {
        // Without WDR there is no bound, and the destination must keep its fill.
        FUZZ_CHECK(result.Unchanged());
        return;
    }
    // The ratio is in units of 1/64, so 1024 stands for 16:1. For 1710 lines (1708 * 64) / 1024
    // gives 106, rounded down. A ratio of 0 is treated as 1 to keep the division defined.
    const std::uint32_t expected = ((gModel.frameLines - 2) * 64) / (ratio == 0 ? 1 : ratio);
    FUZZ_CHECK(*result.As<std::uint32_t>() == expected);
}

void CallAwbDefault(Input &in, const Tables &t) {
    if ((in.U8() & 0x0F) == 0) {
        FUZZ_CHECK(t.awb.pfn_cmos_get_awb_default(nullptr) == -1);
        return;
    }
    Guarded record(sizeof(AwbSensorDefault), in.U8());
    FUZZ_CHECK(t.awb.pfn_cmos_get_awb_default(record.As<AwbSensorDefault>()) == 0);
    FUZZ_CHECK(record.GuardsIntact());
    FUZZ_CHECK(std::memcmp(record.Bytes(), gAwb.data(), gAwb.size()) == 0);
}

using ar0330::sim::HostCall;

void CallRegister(Input &in, bool unregister) {
    const std::uint8_t statusBits = in.U8();
    // Listed in the order in which the driver must call the host: ISP, AE, AWB.
    const HostCall calls[3] = {unregister ? HostCall::kIspUnreg : HostCall::kIspReg,
                               unregister ? HostCall::kAeUnreg : HostCall::kAeReg,
                               unregister ? HostCall::kAwbUnreg : HostCall::kAwbReg};
    std::int32_t statuses[3];
    auto &host = ar0330::sim::host();
    for (int i = 0; i < 3; ++i) {
        const int bits = statusBits >> (2 * i) & 3;
        // Two bits of the byte belong to each call, the lowest pair to the ISP. The byte 4 makes
        // the AE call return -1 and leaves the other two at 0.
        statuses[i] = bits == 0 ? 0 : bits == 1 ? -1 : bits == 2 ? INT32_MIN : 330;
        host.SetStatus(calls[i], statuses[i]);
    }
    const std::size_t before = host.Log().size();
    const std::int32_t result =
        unregister ? sensor_unregister_callback() : sensor_register_callback();
    std::int32_t expected = 0;
    std::size_t made = 0;
    for (int i = 0; i < 3; ++i) {
        // Counted before the status is looked at, because the failing call itself is made too. If
        // the AE call fails, two records are expected, the AWB call is left out and the AE status
        // is the result.
        ++made;
        if (statuses[i] != 0) {
            expected = statuses[i];
            break;
        }
    }
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(host.Log().size() == before + made);
    for (std::size_t i = 0; i < made; ++i) {
        const ar0330::sim::HostRecord &record = host.Log()[before + i];
        FUZZ_CHECK(record.call == calls[i] && record.dev == 0 && record.sensorId == 330);
        // The first call, to the ISP, has no library to check.
        if (i > 0) {
            FUZZ_CHECK(record.lib.s32Index == 0);
            FUZZ_CHECK(std::strcmp(record.lib.acName, i == 1 ? "nolu_ae_lib" : "nolu_awb_lib") ==
                       0);
        }
    }
    // The statuses would otherwise stay in the simulated host and make later registrations in the
    // same input fail.
    for (HostCall call : calls) {
        host.SetStatus(call, 0);
    }
    FUZZ_CHECK(gSeen.empty());
}

void CallFillers(Input &in) {
    // The lowest bit keeps the fill from being zero. The two reserved pointers then read as null
    // only if the filler really writes them.
    const std::uint8_t fill = static_cast<std::uint8_t>(in.U8() | 1);
    Guarded sensor(sizeof(SensorExpFunction), fill);
    Guarded ae(sizeof(AeExpFunction), fill);
    Guarded awb(sizeof(AwbExpFunction), fill);
    FUZZ_CHECK(cmos_init_sensor_exp_function(sensor.As<SensorExpFunction>()) == 0);
    FUZZ_CHECK(cmos_init_ae_exp_function(ae.As<AeExpFunction>()) == 0);
    FUZZ_CHECK(cmos_init_awb_exp_function(awb.As<AwbExpFunction>()) == 0);
    FUZZ_CHECK(sensor.GuardsIntact() && ae.GuardsIntact() && awb.GuardsIntact());
    const SensorExpFunction *s = sensor.As<SensorExpFunction>();
    FUZZ_CHECK(s->pfn_sensor_init == sensor_init && s->pfn_sensor_exit == sensor_exit &&
               s->pfn_sensor_global_init == sensor_global_init &&
               s->pfn_cmos_set_image_mode == cmos_set_image_mode &&
               s->pfn_cmos_set_wdr_mode == cmos_set_wdr_mode &&
               s->pfn_cmos_get_isp_default == cmos_get_isp_default &&
               s->pfn_cmos_get_isp_black_level == cmos_get_isp_black_level &&
               s->pfn_cmos_get_sns_regs_info == cmos_get_sns_regs_info &&
               s->pfn_cmos_set_pixel_detect == cmos_set_pixel_detect);
    const AeExpFunction *a = ae.As<AeExpFunction>();
    FUZZ_CHECK(
        a->pfn_cmos_get_ae_default == cmos_get_ae_default && a->pfn_cmos_set_fps == cmos_set_fps &&
        a->pfn_cmos_set_frame_lines == cmos_set_frame_lines &&
        a->pfn_cmos_update_int_time == cmos_update_int_time &&
        a->pfn_cmos_update_gains == cmos_update_gains &&
        a->pfn_cmos_calc_again == cmos_calc_again && a->pfn_reserved7 == nullptr &&
        a->pfn_cmos_get_int_time_max == cmos_get_int_time_max && a->pfn_reserved9 == nullptr);
    FUZZ_CHECK(awb.As<AwbExpFunction>()->pfn_cmos_get_awb_default == cmos_get_awb_default);
}

void CallWriteRegister(Input &in) {
    const auto address =
        static_cast<std::int32_t>((in.U8() & 1) != 0 ? in.U32() : 0x3000u | in.U8());
    const auto value = static_cast<std::int32_t>(in.U32());
    const bool open = g_i2c_fd >= 0;
    const std::int32_t result = sensor_write_register(address, value);
    // Only the low 16 bits of address and value can reach the bus, so the expected step is cut to
    // them.
    CheckSteps({{false, static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(value)}},
               open);
    std::size_t at = 0;
    FUZZ_CHECK(result == WriteResultFrom(at));
    // The walk must end at the last operation; anything after it would be an extra one.
    FUZZ_CHECK(at == gSeen.size());
}

void CallScript(Input &in) {
    // Up to 47 words, plus the end word added below. Zero words is a valid case too, a script that
    // ends at once.
    const std::size_t words = in.U8() % 48;
    std::vector<std::uint32_t> script;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint8_t kind = in.U8();
        std::uint32_t word;
        if (kind < 0x20) {
            // Half of the pauses last 0 to 15 ms, the others anything up to 65535 ms.
            word = 0xFFFE0000u | (kind < 0x10 ? kind : in.U16());  // pause
        } else {
            word = in.U32();
            if (word >> 16 == 0xFFFF) {
                // Flipping this bit turns the tag 0xFFFF into 0xFFFE, so an accidental end word
                // becomes a pause with the same operand.
                word ^= 0x00010000u;  // the end word comes last, once
            }
        }
        script.push_back(word);
        const auto tag = static_cast<std::uint16_t>(word >> 16);
        const auto operand = static_cast<std::uint16_t>(word);
        // The upper half of a word is the address or the pause tag, the lower half the value or
        // the milliseconds.
        steps.push_back({tag == 0xFFFE, tag, operand});
    }
    script.push_back(0xFFFF0000u | in.U16());
    // Exactly the script's words: reading past the end word is an overflow.
    std::vector<std::uint32_t> exact(script);
    sensor_prog(exact.data());
    CheckSteps(steps, g_i2c_fd >= 0);
}

void CallSequence(Input &in) {
    const Sequence &sequence = kSequences[in.U8() % 5];
    sequence.start();
    CheckSequence(sequence, g_i2c_fd >= 0);
}

void CallFault(Input &in) {
    auto &bus = ar0330::sim::bus();
    // Faults set here stay in the simulated bus and act on the calls that follow, until they are
    // used up or kind 9 clears them.
    const std::uint8_t kind = in.U8() % 10;
    // Answers a bus driver can give: failures, short writes and positive
    // answers to commands. A write never takes more than it was given.
    static const long kResults[] = {-1,        -5, -6, -22, -110, 0, 1, 2, 3, 4, 5, -0x7FFFFFFF - 1,
                                    0x7FFFFFFF};
    // These run from -1 to 4, so a frame of four bytes is never reported as longer than it was.
    static constexpr std::size_t kWriteResults = 10;  // the first ten
    const std::uint8_t pick = in.U8();
    const long result = kResults[pick % (sizeof kResults / sizeof kResults[0])];
    const long writeResult = kResults[pick % kWriteResults];
    // For cases where a success value would make no sense: zero and positive picks are replaced by
    // -1.
    const long negative = result < 0 ? result : -1;
    const std::size_t nth = in.U8() % 64;
    switch (kind) {
        case 0:
            bus.Fail(Op::kWrite, nth, writeResult);
            break;
        case 1:
            bus.FailIoctl(in.U8() % 2 == 0 ? ar0330::sim::kCmdSetRegisterWidth
                                           : ar0330::sim::kCmdSetValueWidth,
                          nth, result);
            break;
        case 2:
            bus.FailIoctl(ar0330::sim::kCmdSetDevice, nth % 4, result);
            break;
        case 3:
            // An open that "succeeds" would hand the driver someone else's
            // descriptor: only failures.
            bus.Fail(Op::kOpen, nth % 4, negative);
            break;
        case 4:
            bus.Fail(Op::kPause, nth, result);
            break;
        case 5:
            // A position can fall on any operation, an open included, which is why only negative
            // answers are used.
            bus.FailAt(in.U16() % 512, negative);
            break;
        case 6: {
            ar0330::sim::Fault fault;
            const bool write = in.Bit();
            fault.op = write ? Op::kWrite : Op::kIoctl;
            fault.skip = nth;
            // Either without end or for 1 to 8 operations.
            fault.count = in.Bit() ? ar0330::sim::Fault::kForever : in.U8() % 8 + 1;
            fault.result = write ? writeResult : result;
            bus.Inject(fault);
            break;
        }
        case 7:
            bus.SetDeviceMissing(in.Bit());
            break;
        case 8:
            bus.SetSensorMissing(in.Bit());
            break;
        default:
            bus.ClearFaults();
            break;
    }
}

// One frame as the AE algorithm runs it.
void CallFrame(Input &in, const Tables &t) {
    std::uint32_t index = 0;
    // Doubling reaches requests up to 131070, well above the top step, and makes them even.
    CallCalcAgain(in.U16() * 2u, t, &index);
    // Keeps the digital gain between 128 and 2047, the range that the AE record announces.
    const std::uint32_t digital = 128 + in.U16() % 1920;
    t.ae.pfn_cmos_update_gains(index, digital);
    ModelGains(index, digital);
    // WDR needs two integration times per frame, and the linear mode one.
    const int exposures = IsWdr(gModel.wdrMode) ? 2 : 1;
    for (int i = 0; i < exposures; ++i) {
        const std::uint32_t lines = in.U16();
        t.ae.pfn_cmos_update_int_time(lines);
        ModelIntTime(lines);
    }
    Guarded record(sizeof(SnsRegsInfo), 0);
    FUZZ_CHECK(t.sensor.pfn_cmos_get_sns_regs_info(record.As<SnsRegsInfo>()) == 0);
    ModelFetch(gModel, true);
    FUZZ_CHECK(record.GuardsIntact());
    FUZZ_CHECK(std::memcmp(record.Bytes(), &gModel.table, sizeof(SnsRegsInfo)) == 0);
}

// The position in this list is the case number in Call; the last name belongs to the default
// branch. A new name changes the modulus as well, so existing inputs would then select other
// calls.
constexpr const char *kCallNames[] = {
    "global_init",    "set_image_mode", "set_wdr_mode",    "set_inifile_path", "get_isp_default",
    "black_level",    "get_sns_regs",   "pixel_detect",    "sensor_init",      "sensor_exit",
    "get_ae_default", "set_fps",        "set_frame_lines", "update_int_time",  "update_gains",
    "calc_again",     "int_time_max",   "get_awb_default", "register",         "unregister",
    "fillers",        "i2c_init",       "i2c_exit",        "write_register",   "read_register",
    "prog",           "sequence",       "image_mode_var",  "wdr_mode_var",     "bus_fault",
    "frame",
};
constexpr std::size_t kCalls = sizeof kCallNames / sizeof kCallNames[0];

// Start-ups per input: each is some 140 bus operations, and a few already
// reach every state they can.
constexpr int kMaxStartUps = 8;
int gStartUps = 0;

void Call(Input &in) {
    const std::uint8_t choice = in.U8();
    std::size_t call = (choice & 0x7F) % kCalls;
    const bool startUp = call == 8 || call == 26;
    // Counts direct sequences and sensor_init together over one input. From the ninth on a
    // register read takes the place and consumes its own argument from the input.
    if (startUp && ++gStartUps > kMaxStartUps) {
        call = 24;  // a call without bus traffic in its place
    }
    gCallName = kCallNames[call];
    // Fetched before gSeen is cleared, so only the traffic of the chosen call is judged.
    const Tables t = TablesFor((choice & 0x80) != 0);
    gSeen.clear();
    switch (call) {
        case 0:
            t.sensor.pfn_sensor_global_init();
            ModelReset(gModel);
            break;
        case 1:
            CallSetImageMode(in, t);
            break;
        case 2: {
            const std::uint32_t mode = in.Number();
            t.sensor.pfn_cmos_set_wdr_mode(mode);
            gModel.tableBuilt = 0;
            // An unknown mode leaves the old one in force, yet the table is marked for a rebuild
            // either way.
            if (mode == 0 || IsWdr(mode)) {
                gModel.wdrMode = mode;
            }
            break;
        }
        case 3:
            CallInifilePath(in);
            break;
        case 4:
            CallIspDefault(in, t);
            break;
        case 5:
            CallBlackLevel(in, t);
            break;
        case 6:
            CallRegsInfo(in, t);
            break;
        case 7:
            CallPixelDetect(in, t);
            break;
        case 8:
            CallSensorInit(t);
            break;
        case 9:
            CallExit(true, t);
            break;
        case 10:
            CallAeDefault(in, t);
            break;
        case 11:
            CallSetFps(in, t);
            break;
        case 12:
            CallSetFrameLines(in, t);
            break;
        case 13: {
            const std::uint32_t lines = (in.U8() & 1) != 0 ? in.U32() : in.U16();
            t.ae.pfn_cmos_update_int_time(lines);
            ModelIntTime(lines);
            break;
        }
        case 14: {
            const std::uint32_t index = in.Number();
            const std::uint32_t digital = in.U32();
            t.ae.pfn_cmos_update_gains(index, digital);
            ModelGains(index, digital);
            break;
        }
        case 15: {
            std::uint32_t index = 0;
            CallCalcAgain((in.U8() & 1) != 0 ? in.U32() : in.U16(), t, &index);
            break;
        }
        case 16:
            CallIntTimeMax(in, t);
            break;
        case 17:
            CallAwbDefault(in, t);
            break;
        case 18:
            CallRegister(in, false);
            break;
        case 19:
            CallRegister(in, true);
            break;
        case 20:
            CallFillers(in);
            break;
        case 21:
            CallI2cInit();
            break;
        case 22:
            CallExit(false, t);
            break;
        case 23:
            CallWriteRegister(in);
            break;
        case 24:
            // Reads are expected to return 0 for any address without touching the bus.
            FUZZ_CHECK(sensor_read_register(static_cast<std::int32_t>(in.U32())) == 0);
            FUZZ_CHECK(gSeen.empty());
            break;
        case 25:
            CallScript(in);
            break;
        case 26:
            CallSequence(in);
            break;
        case 27: {
            const std::uint8_t mode =
                (in.U8() & 1) != 0 ? in.U8() : static_cast<std::uint8_t>(in.U8() % 5);
            // Stands for a caller that writes the variable directly. No driver code runs, so the
            // table stays marked as built and nothing else in the model moves.
            gu8SensorImageMode = mode;
            gModel.imageMode = mode;
            gModel.imageModeFromOutside = !IsImageMode(mode);
            break;
        }
        case 28: {
            const std::uint32_t mode = in.Number();
            // Any number may end up here, and unlike call 2 it neither filters the value nor asks
            // for a rebuild. The table can then have the layout of one mode while the other is
            // set.
            genSensorMode = mode;
            gModel.wdrMode = mode;
            break;
        }
        case 29:
            CallFault(in);
            break;
        default:
            CallFrame(in, t);
            break;
    }
    CheckOperations();
    CheckState();
}

// The driver and the platform as a process finds them at load time.
void PowerOn() {
    auto &bus = ar0330::sim::bus();
    // Cleared before the exit below, so that faults from the previous input cannot act on its
    // close.
    bus.ClearFaults();
    if (g_i2c_fd >= 0) {
        sensor_i2c_exit();
    }
    g_i2c_fd = -1;
    // After the exit, so that the descriptor is returned to the simulated bus before its state is
    // discarded.
    bus.Reset();
    bus.SetObserver(Observe);
    ar0330::sim::host().Reset();
    sensor_global_init();
    // Set by hand, since global init leaves this flag as the previous input left it.
    bWdrFirstIntTime = 1;
    sensor_set_inifile_path(nullptr);
    gModel = Model{};
    // Applied on top of the fresh model so that it has gone through the same reset as the driver.
    ModelReset(gModel);
    std::int32_t ignored = 0;
    ModelIniPath(gModel, nullptr, &ignored);
    gModel.wdrFirst = 1;
    gBusFd = -1;
    gStartUps = 0;
}

std::vector<std::uint8_t> IspRecord(std::uint32_t wdr) {
    genSensorMode = wdr;
    // Filled with a recognisable byte rather than zeros, so that a field the driver fails to write
    // stands out against records with another fill.
    std::vector<std::uint8_t> record(sizeof(IspCmosDefault), 0x5A);
    cmos_get_isp_default(reinterpret_cast<IspCmosDefault *>(record.data()));
    // Put back to linear, so the next caller starts from a known mode.
    genSensorMode = WDR_MODE_NONE;
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The driver prints a line for many calls; the fuzzer needs none of them.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        // Text already buffered would otherwise be written to the null device after the switch.
        std::fflush(stdout);
        // Standard output alone is redirected; findings go to standard error and stay visible.
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    // The default records do not depend on the call history: the first ones
    // are the references for all later calls.
    gIspLinear = IspRecord(WDR_MODE_NONE);
    gIspWdr = IspRecord(WDR_MODE_2TO1_HALF_RATE_FRAME);
    gAwb.assign(sizeof(AwbSensorDefault), 0x5A);
    cmos_get_awb_default(reinterpret_cast<AwbSensorDefault *>(gAwb.data()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    PowerOn();
    // Confirms that driver and model agree before the first call, so a later finding comes from a
    // call of this input.
    CheckState();
    Input in(data, size);
    // Bounded, so that one input stays quick.
    for (int calls = 0; calls < 256 && !in.Empty(); ++calls) {
        // Each round takes at least one byte, so a short input ends by itself and a long one stops
        // after 256 calls.
        Call(in);
    }
    return 0;
}

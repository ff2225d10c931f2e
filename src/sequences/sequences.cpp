// SPDX-License-Identifier: MIT
// Start-up sequences of the AR0330 and pixel-detect mode.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "ar0330/ar0330.h"
#include "bus/bus.h"
#include "sensor/image_modes.h"
#include "sensor/registers.h"
#include "state/state.h"

namespace {

using ar0330::reg::kAnalogGain;
using ar0330::reg::kCoarseIntegTime;
using ar0330::reg::kDigitalGain;
using ar0330::reg::kFirstColumn;
using ar0330::reg::kFirstRow;
using ar0330::reg::kFrameLengthLines;
using ar0330::reg::kLastColumn;
using ar0330::reg::kLastRow;
using ar0330::reg::kLineLengthPck;
using ar0330::reg::kResetRegister;

// One step of a start-up sequence: a register write or a pause.
struct Step {
    // Steps that are value-initialised get kWrite, the zero enumerator, so a slot left unfilled in
    // a step array would be a write to address 0 and not a harmless gap.
    enum class Kind : std::uint8_t { kWrite, kPause };
    Kind kind;
    std::uint16_t address;
    std::uint16_t value;  // the register value, or the pause in milliseconds

    // Compares every field, so FramedByReset can match a whole step at once. For two pauses the
    // address is equal anyway, because the builders set it to 0.
    constexpr bool operator==(const Step &other) const {
        return kind == other.kind && address == other.address && value == other.value;
    }
};

constexpr Step Write(std::uint16_t address, std::uint16_t value) {
    return {Step::Kind::kWrite, address, value};
}
// The address of a pause is a filler 0. Code that looks for a register must therefore test the
// kind first, as WritesRegister and LastWrite do.
constexpr Step Pause(std::uint16_t milliseconds) {
    return {Step::Kind::kPause, 0, milliseconds};
}

// ---------------------------------------------------------------------------
// Long form: one order of steps for three variants. A row written with Same()
// is identical in all of them; Row() shows the three values side by side.

enum LongVariant : std::size_t { k2M1080p, k3M1296pMipi, k3M1536pMipi, kLongVariants };

// Marks a register that a variant does not write.
constexpr std::uint32_t kNotWritten = 0x10000;

// One row of the shared table: a single kind and address with one value per variant. LongForm
// later picks one column out of it to make plain steps.
struct LongRow {
    Step::Kind kind;
    std::uint16_t address;
    // Indexed by LongVariant. The values are 32 bits wide although a register holds 16, so that
    // kNotWritten (0x10000) can stand beside every possible register value without being mistaken
    // for one.
    std::uint32_t value[kLongVariants];
};

// The arguments must come in the order of LongVariant, since they fill the value array by
// position. Swapping two of them would still compile and give each variant the other's setting.
constexpr LongRow Row(std::uint16_t address, std::uint32_t v2M1080p, std::uint32_t v3M1296pMipi,
                      std::uint32_t v3M1536pMipi) {
    return {Step::Kind::kWrite, address, {v2M1080p, v3M1296pMipi, v3M1536pMipi}};
}
// The 16-bit parameter cannot carry kNotWritten, so a register that some variant leaves out has to
// be written with Row().
constexpr LongRow Same(std::uint16_t address, std::uint16_t value) {
    return Row(address, value, value, value);
}
// The same length goes into all three columns, and none can equal kNotWritten, so every variant
// keeps every pause of the table.
constexpr LongRow LongPause(std::uint16_t milliseconds) {
    return {Step::Kind::kPause, 0, {milliseconds, milliseconds, milliseconds}};
}

// clang-format off
constexpr LongRow kLongForm[] = {
    //                      2M_1080p  3M_1296p_mipi  3M_1536p_mipi
    Same(kResetRegister,    0x0001),
    LongPause(100),
    Same(0x3052,            0xA114),
    Same(0x304A,            0x0070),
    LongPause(100),
    Same(0x31AE,            0x0202),
    Same(kResetRegister,    0x0058),
    LongPause(34),
    // Fixed sensor-core settings.
    Same(0x3064,            0x1802),
    Same(0x3078,            0x0001),
    Same(0x3ED2,            0x0146),
    Same(0x3EDA,            0x88BC),
    Same(0x3EDC,            0xAA63),
    Same(0x3046,            0x0000),
    Same(0x3048,            0x8480),
    Same(0x31E0,            0x0203),
    // Clock dividers and PLL.
    Same(0x302A,            0x0006),
    Same(0x302C,            0x0002),
    Row(0x302E,             0x0002,   0x0002,        0x0001),
    Row(0x3030,             0x0031,   0x0031,        0x0020),
    Same(0x3036,            0x000C),
    Same(0x3038,            0x0001),
    // Serial output interface and its timing.
    Same(0x31AC,            0x0C0C),
    Row(0x31B0,             0x002D,   0x002D,        0x0044),
    Row(0x31B2,             0x0012,   0x0012,        0x0029),
    Row(0x31B4,             0x3B44,   0x3B44,        0x1A54),
    Row(0x31B6,             0x314D,   0x314D,        0x11D3),
    Row(0x31B8,             0x2089,   0x2089,        0x3049),
    Row(0x31BA,             0x0206,   0x0206,        0x0208),
    Row(0x31BC,             0x8005,   0x8005,        0x0007),
    Row(0x31BE,             0x2003,   0x2003,        kNotWritten),
    LongPause(10),
    Row(kFirstColumn,       0x00C6,   0x0006,        0x0086),
    Row(kLastColumn,        0x0845,   0x0905,        0x0885),
    Row(kFirstRow,          0x00EA,   0x0078,        0x0006),
    Row(kLastRow,           0x0521,   0x0587,        0x0605),
    Same(0x30A2,            0x0001),
    Same(0x30A6,            0x0001),
    Row(0x3040,             0x3000,   0x0000,        0x0000),
    Same(0x3ED4,            0x8F6C),
    Same(0x3ED6,            0x66CC),
    Same(kLineLengthPck,    0x04E0),
    Row(kFrameLengthLines,  0x051C,   0x051C,        0x06AD),
    Same(0x3014,            0x0000),
    Row(kCoarseIntegTime,   0x0514,   0x0514,        0x06AC),
    Same(0x3042,            0x0000),
    Same(0x30BA,            0x002C),
    LongPause(30),
    Same(0x3088,            0x80BA),
    Same(0x3086,            0x0253),
    Same(kResetRegister,    0x0004),
};
// clang-format on

constexpr std::size_t LongFormSteps(std::size_t variant) {
    // Counts the steps of one variant, pauses included, to give LongForm its array size. The
    // 2M_1080p column has 46 writes and 5 pauses, so 51; 3M_1536p_mipi skips 0x31BE and has 50.
    std::size_t count = 0;
    for (const LongRow &row : kLongForm) {
        count += row.value[variant] != kNotWritten ? 1 : 0;
    }
    return count;
}

// Extracts one variant's column into a std::array at compile time, keeping the order of the rows.
// The variant is a template argument because the array's size depends on it.
template <std::size_t Variant>
constexpr auto LongForm() {
    std::array<Step, LongFormSteps(Variant)> steps{};
    std::size_t next = 0;
    for (const LongRow &row : kLongForm) {
        const std::uint32_t value = row.value[Variant];
        // This must be the same test as in LongFormSteps. If that one counted more rows, the array
        // would end in zeroed steps; if fewer, the index would pass the end and the constant
        // evaluation would fail to compile.
        if (value != kNotWritten) {
            // The narrowing to 16 bits loses nothing here: the marker has just been filtered out,
            // and the other values in the table fit a register.
            steps[next++] = {row.kind, row.address, static_cast<std::uint16_t>(value)};
        }
    }
    return steps;
}

// These arrays live at namespace scope because kStartUps keeps pointers into them. Being
// constexpr, they are built entirely by the compiler, and Start only reads them.
constexpr auto kStart2M1080p = LongForm<k2M1080p>();
constexpr auto kStart3M1296pMipi = LongForm<k3M1296pMipi>();
constexpr auto kStart3M1536pMipi = LongForm<k3M1536pMipi>();

// ---------------------------------------------------------------------------
// Short form: one list of steps, started under two names.

// clang-format off
constexpr Step kStartShortForm[] = {
    Write(kResetRegister,   0x0001),
    Pause(100),
    Write(kResetRegister,   0x10D8),
    // Clock dividers and PLL.
    Write(0x302A,           0x0006),
    Write(0x302C,           0x0001),
    Write(0x302E,           0x0009),
    Write(0x3030,           0x00C4),
    Write(0x3036,           0x000C),
    Write(0x3038,           0x0001),
    Write(0x31AC,           0x0C0C),
    Write(0x31AE,           0x0301),
    Write(kFirstRow,        0x0006),
    Write(kFirstColumn,     0x0086),
    Write(kLastRow,         0x0605),
    Write(kLastColumn,      0x0885),
    Write(kFrameLengthLines, 0x062A),
    Write(kLineLengthPck,   0x045E),
    Write(kCoarseIntegTime, 0x027B),
    Write(0x3014,           0x0000),
    Write(0x30A2,           0x0001),
    Write(0x30A6,           0x0001),
    // Window and timing of the second exposure context.
    Write(0x308C,           0x0006),
    Write(0x308A,           0x0006),
    Write(0x3090,           0x0605),
    Write(0x308E,           0x0905),
    Write(0x30AA,           0x060C),
    Write(0x303E,           0x04E0),
    Write(0x3016,           0x060B),
    Write(0x3018,           0x0000),
    Write(0x30AE,           0x0001),
    Write(0x30A8,           0x0001),
    Write(0x3040,           0x0000),
    Write(0x3042,           0x0067),
    Write(0x30BA,           0x002C),
    // Fixed sensor-core settings.
    Write(0x31E0,           0x0303),
    Write(0x3064,           0x1802),
    Write(0x3ED2,           0x0146),
    Write(0x3ED4,           0x8F6C),
    Write(0x3ED6,           0x66CC),
    Write(0x3ED8,           0x8C42),
    Write(0x3EDA,           0x88BC),
    Write(0x3EDC,           0xAA63),
    Write(kDigitalGain,     0x00A0),
    Write(kResetRegister,   0x10DC),
};
// clang-format on

// ---------------------------------------------------------------------------
// What the tables must hold.

// The helpers below take a C array or a std::array of steps alike.

template <typename Steps>
constexpr std::size_t WriteCount(const Steps &steps) {
    // Pauses are left out, so this is the number of register writes that Start issues, not the
    // length of the list.
    std::size_t count = 0;
    for (const Step &step : steps) {
        count += step.kind == Step::Kind::kWrite ? 1 : 0;
    }
    return count;
}

template <typename Steps>
constexpr std::uint32_t PauseTotalMs(const Steps &steps) {
    // Only steps of kind kPause may be summed, because the same field holds a register value in
    // the other steps.
    std::uint32_t total = 0;
    for (const Step &step : steps) {
        total += step.kind == Step::Kind::kPause ? step.value : 0;
    }
    return total;
}

// A pause of a start-up sequence is one sleep of whole milliseconds within a
// second, so the sleep's seconds stay zero.
template <typename Steps>
constexpr bool PausesBelowOneSecond(const Steps &steps) {
    for (const Step &step : steps) {
        if (step.kind == Step::Kind::kPause && step.value >= 1000) {
            return false;
        }
    }
    return true;
}

template <typename Steps>
constexpr bool WritesRegister(const Steps &steps, std::uint16_t address) {
    for (const Step &step : steps) {
        if (step.kind == Step::Kind::kWrite && step.address == address) {
            return true;
        }
    }
    return false;
}

// The first and the last steps reset the sensor and start it streaming.
template <typename Steps>
constexpr bool FramedByReset(const Steps &steps, std::uint16_t streamValue) {
    const std::size_t n = std::size(steps);
    // The length test comes first and short-circuits: without it an empty list would make n - 1
    // wrap around and index far outside the array.
    return n >= 2 && steps[0] == Write(kResetRegister, 0x0001) &&
           steps[n - 1] == Write(kResetRegister, streamValue);
}

// A row added to or dropped from a table has to be matched here on purpose. The third count is one
// lower than the first two because that variant does not write 0x31BE.
static_assert(WriteCount(kStart2M1080p) == 46);
static_assert(WriteCount(kStart3M1296pMipi) == 46);
static_assert(WriteCount(kStart3M1536pMipi) == 45);
static_assert(WriteCount(kStartShortForm) == 43);
// The pauses of the long form are 100 + 100 + 34 + 10 + 30 = 274 ms, the same for each variant
// since LongPause fills all columns.
static_assert(PauseTotalMs(kStart2M1080p) == 274);
static_assert(PauseTotalMs(kStart3M1296pMipi) == 274);
static_assert(PauseTotalMs(kStart3M1536pMipi) == 274);
static_assert(PauseTotalMs(kStartShortForm) == 100);
static_assert(PausesBelowOneSecond(kStart2M1080p) && PausesBelowOneSecond(kStart3M1296pMipi) &&
              PausesBelowOneSecond(kStart3M1536pMipi) && PausesBelowOneSecond(kStartShortForm));
static_assert(FramedByReset(kStart2M1080p, 0x0004) && FramedByReset(kStart3M1296pMipi, 0x0004) &&
              FramedByReset(kStart3M1536pMipi, 0x0004) && FramedByReset(kStartShortForm, 0x10DC));
static_assert(!WritesRegister(kStart3M1536pMipi, 0x31BE));
// No start-up sets the analog gain; in this code it is written by cmos_set_pixel_detect.
static_assert(!WritesRegister(kStart2M1080p, kAnalogGain) &&
              !WritesRegister(kStart3M1296pMipi, kAnalogGain) &&
              !WritesRegister(kStart3M1536pMipi, kAnalogGain) &&
              !WritesRegister(kStartShortForm, kAnalogGain));
// The short form does set a digital gain, 0x00A0, while the long form has no row for that
// register.
static_assert(!WritesRegister(kStart2M1080p, kDigitalGain) &&
              WritesRegister(kStartShortForm, kDigitalGain));

// ---------------------------------------------------------------------------

constexpr char kMessage2M1080p[] = "Aptina AR0330 sensor 2M-1080p 30fps init success!";
// Shared by two sequences, the long-form k3M1296pMipi and the short-form k3M1296p, so the printed
// line alone does not tell which of them ran.
constexpr char kMessage3M1296p[] = "Aptina AR0330 sensor 3M-1296p 30fps init success!";
constexpr char kMessage3M1536p[] = "Aptina AR0330 sensor 3M-1536p 30fps init success!";
constexpr char kMessage3M1536pDc[] = "Aptina AR0330 sensor 3M-1536p 25fps DC init success!";

// A start-up sequence: its steps and the line printed when they have run.
struct StartUpSequence {
    // Read by InStartUpOrder at compile time; Start finds its entry by position and does not look
    // at this field.
    ar0330::StartUp startUp;
    // Points into one of the static step tables and owns nothing.
    const Step *steps;
    std::size_t count;
    const char *message;
};

// Reduces a C array or a std::array of any length to a pointer and a count, so that sequences of
// different types fit in one table. The argument must outlive the result, so pass a
// namespace-scope table, not a temporary.
template <typename Steps>
constexpr StartUpSequence Sequence(ar0330::StartUp startUp, const Steps &steps,
                                   const char *message) {
    return {startUp, std::data(steps), std::size(steps), message};
}

// In the order of ar0330::StartUp.
constexpr StartUpSequence kStartUps[] = {
    Sequence(ar0330::StartUp::k2M1080p, kStart2M1080p, kMessage2M1080p),
    Sequence(ar0330::StartUp::k3M1296pMipi, kStart3M1296pMipi, kMessage3M1296p),
    Sequence(ar0330::StartUp::k3M1536pMipi, kStart3M1536pMipi, kMessage3M1536p),
    Sequence(ar0330::StartUp::k3M1296p, kStartShortForm, kMessage3M1296p),
    Sequence(ar0330::StartUp::k3M1536p, kStartShortForm, kMessage3M1536pDc),
};

// Start and ModesMatchTheirStartUps use the enumerator as an index into kStartUps, so an entry out
// of place would run another mode's registers.
constexpr bool InStartUpOrder() {
    for (std::size_t i = 0; i < std::size(kStartUps); ++i) {
        if (static_cast<std::size_t>(kStartUps[i].startUp) != i) {
            return false;
        }
    }
    return true;
}
// The size is checked as well because the loop sees only entries that exist: with the fifth one
// missing the order would still hold, yet looking up k3M1536p, index 4, would read past the end.
// An enumerator added after it needs this line changed.
static_assert(InStartUpOrder() &&
              std::size(kStartUps) == static_cast<std::size_t>(ar0330::StartUp::k3M1536p) + 1);

// The value a sequence's last write to a register leaves, or kNotWritten.
constexpr std::uint32_t LastWrite(const StartUpSequence &sequence, std::uint16_t address) {
    // Later writes replace earlier ones, as on the sensor. In the long form kResetRegister takes
    // 0x0001, 0x0058 and 0x0004, so the result is 0x0004. A register that is not written keeps the
    // marker, which equals no 16-bit record field and so fails the comparison in
    // ModesMatchTheirStartUps.
    std::uint32_t value = kNotWritten;
    for (std::size_t i = 0; i < sequence.count; ++i) {
        const Step &step = sequence.steps[i];
        if (step.kind == Step::Kind::kWrite && step.address == address) {
            value = step.value;
        }
    }
    return value;
}

// Every image mode's record holds what its start-up leaves on the sensor.
constexpr bool ModesMatchTheirStartUps() {
    for (const ar0330::ImageMode &mode : ar0330::kImageModes) {
        const StartUpSequence &sequence = kStartUps[static_cast<std::size_t>(mode.startUp)];
        // Covers the window, frame length and line length. The pixel-detect fields are not
        // compared, since they are computed from the line rate and no start-up writes them.
        if (LastWrite(sequence, kFirstRow) != mode.window.firstRow ||
            LastWrite(sequence, kLastRow) != mode.window.lastRow ||
            LastWrite(sequence, kFirstColumn) != mode.window.firstColumn ||
            LastWrite(sequence, kLastColumn) != mode.window.lastColumn ||
            LastWrite(sequence, kFrameLengthLines) != mode.frameLengthLines ||
            LastWrite(sequence, kLineLengthPck) != mode.lineLengthPck) {
            return false;
        }
    }
    return true;
}
static_assert(ModesMatchTheirStartUps(), "an image mode's record disagrees with its start-up");

// Runs every step whatever the bus answers: a failed write has printed its
// message and the sequence goes on.
void Start(ar0330::StartUp startUp) {
    // Indexing without a range check relies on the static_assert over InStartUpOrder and on the
    // argument being a named enumerator.
    const StartUpSequence &sequence = kStartUps[static_cast<std::size_t>(startUp)];
    for (const Step *step = sequence.steps; step != sequence.steps + sequence.count; ++step) {
        if (step->kind == Step::Kind::kWrite) {
            sensor_write_register(step->address, step->value);
        } else {
            // For a pause the value field is a time in milliseconds. The steps run strictly in
            // order, so each pause falls between the writes around it.
            ar0330::bus::PauseMs(step->value);
        }
    }
    std::puts(sequence.message);
}

}  // namespace

extern "C" {

void sensor_init(void) {
    // The bus is set up before the mode is looked up, so this happens even when the mode turns out
    // to be unsupported.
    sensor_i2c_init();
    // The mode is read at the time of the call, so a cmos_set_image_mode request takes effect here
    // only if it came earlier. An unknown number leaves bSensorInit as it was.
    const ar0330::ImageMode *mode = ar0330::FindImageMode(gu8SensorImageMode);
    if (mode == nullptr) {
        std::puts("Not support!");
        return;
    }
    Start(mode->startUp);
    // From now on cmos_set_image_mode answers -1 to a request that resolves to the mode already
    // set.
    bSensorInit = 1;
}

// Like the other four functions named after a sequence, this runs its steps directly: it does not
// call sensor_i2c_init, consult or change gu8SensorImageMode, or set bSensorInit.
void sensor_init_2M_1080p(void) {
    Start(ar0330::StartUp::k2M1080p);
}
void sensor_init_3M_1296p_mipi(void) {
    Start(ar0330::StartUp::k3M1296pMipi);
}
void sensor_init_3M_1536p_mipi(void) {
    Start(ar0330::StartUp::k3M1536pMipi);
}
// Sends the same 44 steps as sensor_init_3M_1536p; the two differ only in the line printed at the
// end.
void sensor_init_3M_1296p(void) {
    Start(ar0330::StartUp::k3M1296p);
}
void sensor_init_3M_1536p(void) {
    Start(ar0330::StartUp::k3M1536p);
}

// Nonzero switches the sensor to one long exposure, zero returns it to the normal frame. Both
// directions need a known image mode; without one the call does nothing and prints nothing.
void cmos_set_pixel_detect(std::uint32_t u32Enable) {
    const ar0330::ImageMode *mode = ar0330::FindImageMode(gu8SensorImageMode);
    if (mode == nullptr) {
        return;
    }
    if (u32Enable != 0) {
        // The frame is lengthened before the integration time, which would not fit in a normal
        // frame. In the 1080p mode 39270 lines/s at 30 fps is 1309 lines; six such frames give
        // 7854, and the integration time is 7852.
        sensor_write_register(kFrameLengthLines, mode->pixelDetectFrameLines);
        sensor_write_register(kCoarseIntegTime, mode->pixelDetectIntegrationLines);
        sensor_write_register(kAnalogGain, ar0330::kPixelDetectAnalogGain);
        sensor_write_register(kDigitalGain, ar0330::kPixelDetectDigitalGain);
        return;
    }
    // Back to the frame of the configured rate; the rebuilt sync table hands
    // every AE value to the host again.
    if (gu32BaseFrameLines > ar0330::reg::kMaxValue) {
        gu32BaseFrameLines = ar0330::reg::kMaxValue;
    }
    sensor_write_register(kFrameLengthLines, static_cast<std::int32_t>(gu32BaseFrameLines));
    // Integration time and gains still hold the pixel-detect values at this point; only the frame
    // length is written back directly. Clearing this flag is what gets the others sent again, so
    // it must not be dropped.
    bSnsRegsInfoInit = 0;
}

}  // extern "C"

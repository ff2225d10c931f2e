/* SPDX-License-Identifier: MIT
 *
 * A whole camera session of libar0330 written down as a canonical transcript:
 * a small ISP host (the six registration functions) and a stand-in for the bus
 * driver behind /dev/i2c-0 (open, ioctl, write, close and nanosleep, defined
 * here in the executable so that they take the place of the C library's for
 * the driver), and a session driven through the public interface as the host
 * drives it. Every bus operation, every filled record, every fetched sync
 * table and every line the driver prints goes into the transcript, and nothing
 * that depends on the platform: no address, no real descriptor, no time.
 *
 * Built twice from this file: linked to the library, and with
 * AR0330_TRANSCRIPT_DLOPEN loading it with dlopen. Both must write the same
 * transcript on every C library the driver runs on.
 *
 *   ar0330_transcript [--library PATH] --out FILE [--expect FILE]
 *
 * With --expect the transcript is compared byte for byte with FILE. The exit
 * status is 0 when the session's own checks and the comparison pass.
 *
 * The C library headers that declare the interposed functions (<fcntl.h>,
 * <sys/ioctl.h>, <time.h>) are not included: under 64-bit file offsets or
 * 64-bit time they rename them, and each definition here must carry exactly
 * the name it stands for.
 */
#define _GNU_SOURCE

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef AR0330_TRANSCRIPT_DLOPEN
#include <dlfcn.h>
#endif

#include "ar0330/ar0330.h"

#if defined(_FCNTL_H) || defined(_SYS_IOCTL_H) || defined(_TIME_H)
#error "the interposed functions must not be declared by the C library here"
#endif

/* ------------------------------------------------------------------------ */
/* Transcript and checks                                                     */

static FILE *g_out;       /* the transcript */
/* A temporary file that main puts in place of descriptor 1. Null until then, in which case Drain
   does nothing. */
static FILE *g_capture;   /* the driver's standard output during the session */
/* Kept apart from the file's own offset, which descriptor 1 shares after dup2 and which must stay
   at the end for the driver's next print. */
static long g_capture_at; /* bytes of the capture already in the transcript */
/* Failures are counted instead of ending the run, so the transcript is written to its end; main
   turns a nonzero count into exit status 1. */
static int g_failures;

/* Declared separately to carry the format attribute, which lets the compiler check the arguments
   against the format string. */
static void Line(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void Line(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vfprintf(g_out, format, arguments);
    va_end(arguments);
    fputc('\n', g_out);
}

/* A failure goes to standard error and also into the transcript, so a failed check shows up in a
   comparison with the expected file as well. */
static void Check(int ok, const char *what) {
    if (!ok) {
        ++g_failures;
        fprintf(stderr, "transcript: check failed: %s\n", what);
        Line("CHECK FAILED: %s", what);
    }
}

/* Moves what the driver printed since the last call into the transcript, one
 * "driver:" line per line printed. Called before every bus operation and
 * after every call, so prints and bus traffic keep their order. */
static void Drain(void) {
    char buffer[512];
    /* A line is put together here across reads of 512 bytes. It has no terminating zero, hence the
       "%.*s" below, and characters beyond the 1024th of a line are dropped. */
    static char pending[1024];
    static size_t pending_length;
    ssize_t got;
    if (g_capture == NULL) {
        return;
    }
    /* The driver's prints sit in the stdio buffer of this same process; without the flush pread
       would not see them yet and they would land after the next bus line. */
    fflush(stdout);
    /* pread leaves the file offset alone. A plain read would move the offset shared with
       descriptor 1 and so change where the next print is stored. */
    while ((got = pread(fileno(g_capture), buffer, sizeof buffer, g_capture_at)) > 0) {
        ssize_t i;
        g_capture_at += got;
        for (i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                Line("driver: %.*s", (int)pending_length, pending);
                pending_length = 0;
            } else if (pending_length < sizeof pending) {
                pending[pending_length++] = buffer[i];
            }
        }
    }
    /* Text left without a newline is written out at once, so that it stays before the bus
       operation or result that follows. The rest of such a line then starts a new transcript line. */
    if (pending_length > 0) {
        Line("driver (no line end): %.*s", (int)pending_length, pending);
        pending_length = 0;
    }
}

/* Bytes in hex, sixteen tokens a line, each line led by the offset of its
 * first byte; a run of eight or more equal bytes is one token "xx*count". */
static void Dump(const char *label, const void *data, size_t size) {
    const uint8_t *bytes = (const uint8_t *)data;
    size_t at = 0;
    int tokens = 0;
    Line("%s, %u bytes:", label, (unsigned)size);
    while (at < size) {
        /* The run is counted afresh at each position. Twenty bytes of 0xee become the one token
           "ee*20", while seven equal bytes are written singly, because the count starts at 7 and
           shrinks with each step. */
        size_t run = 1;
        while (at + run < size && bytes[at + run] == bytes[at]) {
            ++run;
        }
        if (tokens == 0) {
            fprintf(g_out, "  %04x:", (unsigned)at);
        }
        if (run >= 8) {
            fprintf(g_out, " %02x*%u", bytes[at], (unsigned)run);
            at += run;
        } else {
            fprintf(g_out, " %02x", bytes[at]);
            ++at;
        }
        /* The line ends after sixteen tokens, not sixteen bytes, so offsets at the start of lines
           can advance by more than 0x10 when runs were folded. The second condition closes a
           partly filled last line. */
        if (++tokens == 16 || at == size) {
            fputc('\n', g_out);
            tokens = 0;
        }
    }
}

/* The bytes of `now` that differ from `before`, as offset ranges. */
static void DumpChanges(const uint8_t *before, const uint8_t *now, size_t size) {
    /* Neighbouring changed bytes are joined in one range and an equal byte ends it. With before 00
       00 00 00 and now 00 05 06 00 the output is "changed 0001: 05 06". Identical buffers print
       nothing. */
    size_t at = 0;
    while (at < size) {
        size_t end;
        if (before[at] == now[at]) {
            ++at;
            continue;
        }
        end = at;
        while (end < size && before[end] != now[end]) {
            ++end;
        }
        fprintf(g_out, "  changed %04x:", (unsigned)at);
        for (; at < end; ++at) {
            fprintf(g_out, " %02x", now[at]);
        }
        fputc('\n', g_out);
    }
}

/* ------------------------------------------------------------------------ */
/* The driver, reached by linking or through dlopen                          */

typedef struct Driver {
    /* The dlopen build fills this record as a plain array of pointer-sized slots, so members must
       stay in the order of kExported, with one name for each. A member added, removed or moved
       here needs the same change in kExported and in the assignments of the linked build. */
    int32_t (*sensor_register_callback)(void);
    int32_t (*sensor_unregister_callback)(void);
    int32_t (*cmos_init_sensor_exp_function)(SensorExpFunction *);
    int32_t (*cmos_init_ae_exp_function)(AeExpFunction *);
    int32_t (*cmos_init_awb_exp_function)(AwbExpFunction *);
    void (*sensor_global_init)(void);
    void (*cmos_set_wdr_mode)(uint32_t);
    int32_t (*sensor_set_inifile_path)(const char *);
    int32_t (*sensor_i2c_init)(void);
    int32_t (*sensor_i2c_exit)(void);
    int32_t (*sensor_write_register)(int32_t, int32_t);
    int32_t (*sensor_read_register)(int32_t);
    void (*sensor_prog)(const uint32_t *);
    int32_t (*sensor_exit)(void);
    void (*sensor_init)(void);
    void (*sensor_init_2M_1080p)(void);
    void (*sensor_init_3M_1536p_mipi)(void);
    void (*sensor_init_3M_1296p_mipi)(void);
    void (*sensor_init_3M_1296p)(void);
    void (*sensor_init_3M_1536p)(void);
    void (*cmos_set_pixel_detect)(uint32_t);
    int32_t (*cmos_get_sns_regs_info)(SnsRegsInfo *);
    int32_t (*cmos_get_isp_default)(IspCmosDefault *);
    int32_t (*cmos_get_isp_black_level)(IspBlackLevel *);
    /* From here on the members are addresses of the driver's variables, not copies, so reading
       through them gives the driver's current value in both builds. */
    SnsRegsInfo *g_stSnsRegsInfo;
    SnsRegsInfo *g_stPreSnsRegsInfo;
    uint8_t *gu8SensorImageMode;
    uint32_t *genSensorMode;
    uint32_t *bSensorInit;
    const uint8_t *sensor_i2c_addr;
    const uint32_t *sensor_addr_byte;
    const uint32_t *sensor_data_byte;
} Driver;

/* Filled once by LoadDriver before the session. Driver functions that are not reached through a
   registered table are called through it, and SlotName compares table slots with it. */
static Driver d;

#ifdef AR0330_TRANSCRIPT_DLOPEN
/* The exported names, in the order of the Driver record. */
static const char *const kExported[] = {
    "sensor_register_callback",
    "sensor_unregister_callback",
    "cmos_init_sensor_exp_function",
    "cmos_init_ae_exp_function",
    "cmos_init_awb_exp_function",
    "sensor_global_init",
    "cmos_set_wdr_mode",
    "sensor_set_inifile_path",
    "sensor_i2c_init",
    "sensor_i2c_exit",
    "sensor_write_register",
    "sensor_read_register",
    "sensor_prog",
    "sensor_exit",
    "sensor_init",
    "sensor_init_2M_1080p",
    "sensor_init_3M_1536p_mipi",
    "sensor_init_3M_1296p_mipi",
    "sensor_init_3M_1296p",
    "sensor_init_3M_1536p",
    "cmos_set_pixel_detect",
    "cmos_get_sns_regs_info",
    "cmos_get_isp_default",
    "cmos_get_isp_black_level",
    "g_stSnsRegsInfo",
    "g_stPreSnsRegsInfo",
    "gu8SensorImageMode",
    "genSensorMode",
    "bSensorInit",
    "sensor_i2c_addr",
    "sensor_addr_byte",
    "sensor_data_byte",
};
/* Must equal the number of pointers in Driver: a shorter list would leave the last members null,
   and a longer one would write past the record. */
#define EXPORTED_COUNT (sizeof kExported / sizeof kExported[0])

/* Each member is one pointer; dlsym's object pointer is stored through a
 * byte copy, as POSIX allows for function pointers. */
static int LoadDriver(const char *path) {
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    unsigned char *slots = (unsigned char *)&d;
    size_t i;
    if (library == NULL) {
        fprintf(stderr, "transcript: dlopen %s: %s\n", path, dlerror());
        return -1;
    }
    for (i = 0; i < EXPORTED_COUNT; ++i) {
        /* Null is taken as a missing name, which holds for functions and variables alike, as none
           of them has a null address. */
        void *symbol = dlsym(library, kExported[i]);
        if (symbol == NULL) {
            fprintf(stderr, "transcript: %s is not exported\n", kExported[i]);
            return -1;
        }
        memcpy(slots + i * sizeof symbol, &symbol, sizeof symbol);
    }
    return 0;
}
#else
/* The linked build needs no path and cannot fail at run time, since a missing name already stops
   the link. It keeps the signature of the dlopen version so that main can call either. */
static int LoadDriver(const char *path) {
    (void)path;
    d.sensor_register_callback = sensor_register_callback;
    d.sensor_unregister_callback = sensor_unregister_callback;
    d.cmos_init_sensor_exp_function = cmos_init_sensor_exp_function;
    d.cmos_init_ae_exp_function = cmos_init_ae_exp_function;
    d.cmos_init_awb_exp_function = cmos_init_awb_exp_function;
    d.sensor_global_init = sensor_global_init;
    d.cmos_set_wdr_mode = cmos_set_wdr_mode;
    d.sensor_set_inifile_path = sensor_set_inifile_path;
    d.sensor_i2c_init = sensor_i2c_init;
    d.sensor_i2c_exit = sensor_i2c_exit;
    d.sensor_write_register = sensor_write_register;
    d.sensor_read_register = sensor_read_register;
    d.sensor_prog = sensor_prog;
    d.sensor_exit = sensor_exit;
    d.sensor_init = sensor_init;
    d.sensor_init_2M_1080p = sensor_init_2M_1080p;
    d.sensor_init_3M_1536p_mipi = sensor_init_3M_1536p_mipi;
    d.sensor_init_3M_1296p_mipi = sensor_init_3M_1296p_mipi;
    d.sensor_init_3M_1296p = sensor_init_3M_1296p;
    d.sensor_init_3M_1536p = sensor_init_3M_1536p;
    d.cmos_set_pixel_detect = cmos_set_pixel_detect;
    d.cmos_get_sns_regs_info = cmos_get_sns_regs_info;
    d.cmos_get_isp_default = cmos_get_isp_default;
    d.cmos_get_isp_black_level = cmos_get_isp_black_level;
    /* Variables are taken by address, matching what dlsym returns for a data symbol. */
    d.g_stSnsRegsInfo = &g_stSnsRegsInfo;
    d.g_stPreSnsRegsInfo = &g_stPreSnsRegsInfo;
    d.gu8SensorImageMode = &gu8SensorImageMode;
    d.genSensorMode = &genSensorMode;
    d.bSensorInit = &bSensorInit;
    d.sensor_i2c_addr = &sensor_i2c_addr;
    d.sensor_addr_byte = &sensor_addr_byte;
    d.sensor_data_byte = &sensor_data_byte;
    return 0;
}
#endif

/* ------------------------------------------------------------------------ */
/* The bus driver behind /dev/i2c-0                                          */

#define BUS_PATH "/dev/i2c-0"
#define BUS_FD 97 /* well above anything this process opens */
/* The flag values are spelled out because <fcntl.h> cannot be included here. */
#define BUS_O_ACCMODE 3
#define BUS_O_RDWR 2
/* The request numbers Ioctl accepts on the bus. Another request is logged and answered with 0, but
   fails a check. */
#define CMD_SET_DEV 0x0706
#define CMD_SET_REG_WIDTH 0x0709
#define CMD_SET_DATA_WIDTH 0x070A

static struct {
    int open;               /* the stand-in's descriptor is open */
    int device;             /* device selected, -1 before the select */
    int reg_width_set;      /* register width set since the last write */
    int data_width_set;     /* data width set since the last write */
    unsigned writes;        /* frames written */
    unsigned pauses;        /* pauses taken */
    unsigned long pause_ms; /* their length */
    unsigned order_errors;  /* writes without both width commands first */
} bus;

static const char *Fd(int fd, char *text, size_t size) {
    if (fd == BUS_FD) {
        return "bus";
    }
    snprintf(text, size, "fd %d", fd);
    return text;
}

#define BUS_O_CREAT 0x40 /* the same on x86-64 and ARM */

/* Takes the place of the C library's open for the whole process, not just for the driver, so other
   paths have to go on to the kernel. */
int open(const char *path, int flags, ...) {
    if (strcmp(path, BUS_PATH) != 0) {
        unsigned int mode = 0;
        /* The mode argument exists only when the caller asks for creation; reading a variadic
           argument that was not passed would be undefined. */
        if (flags & BUS_O_CREAT) {
            va_list arguments;
            va_start(arguments, flags);
            mode = va_arg(arguments, unsigned int);
            va_end(arguments);
        }
        /* Goes to the kernel directly, as a call to open by name would come straight back to this
           function. */
        return (int)syscall(SYS_openat, -100 /* AT_FDCWD */, path, flags, mode);
    }
    Drain();
    Check((flags & BUS_O_ACCMODE) == BUS_O_RDWR, "the bus is opened for reading and writing");
    Check(!bus.open, "the bus is not opened twice");
    bus.open = 1;
    /* Forgets the earlier selection, so after a reopen the device has to be selected again before
       a write passes its check. */
    bus.device = -1;
    Line("bus open \"%s\" flags 0x%x -> bus", path, (unsigned)flags);
    return BUS_FD;
}

/* Declared just before its definition because the header that would declare it is left out. The
   same pattern is used for the other entry points with 64 in their name. */
int open64(const char *path, int flags, ...);
int open64(const char *path, int flags, ...) {
    unsigned int mode = 0;
    if (flags & BUS_O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, unsigned int);
        va_end(arguments);
    }
    /* Callers built with 64-bit file offsets arrive here. Handing over to open gives them the same
       bus handling and the same transcript line; the mode is 0 when creation was not asked for. */
    return open(path, flags, mode);
}

/* Common to the ioctl entry points. A real descriptor goes to the kernel, a negative one or the
   closed bus is logged and answered with -1, and the open bus is simulated. */
static int Ioctl(const char *name, int fd, unsigned long request, void *argument) {
    char text[32];
    /* The bus commands carry their value in the argument itself, not behind a pointer, so it is
       converted and not dereferenced. */
    unsigned long value = (unsigned long)(uintptr_t)argument;
    if (fd != BUS_FD || !bus.open) {
        /* A negative descriptor is kept from the kernel on purpose: a command sent while the bus
           is closed has to appear in the transcript. */
        if (fd >= 0 && fd != BUS_FD) {
            return (int)syscall(SYS_ioctl, fd, request, argument);
        }
        Drain();
        Line("bus %s %s 0x%04lx %lu -> -1", name, Fd(fd, text, sizeof text), request, value);
        return -1;
    }
    Drain();
    Line("bus %s 0x%04lx %lu -> 0", name, request, value);
    if (request == CMD_SET_DEV) {
        bus.device = (int)value;
    } else if (request == CMD_SET_REG_WIDTH) {
        Check(value == 1, "the register width command passes 1");
        bus.reg_width_set = 1;
    } else if (request == CMD_SET_DATA_WIDTH) {
        Check(value == 1, "the data width command passes 1");
        /* Checks the order within the pair: register width first, then data width. The write that
           follows needs both flags and clears them. */
        Check(bus.reg_width_set, "the data width follows the register width");
        bus.data_width_set = 1;
    } else {
        Check(0, "only the three bus commands are issued");
    }
    return 0;
}

/* The third argument is read as a pointer whatever the request, and Ioctl decides whether it is a
   value or an address to pass on. */
int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    void *argument;
    va_start(arguments, request);
    argument = va_arg(arguments, void *);
    va_end(arguments);
    return Ioctl("ioctl", fd, request, argument);
}

ssize_t write(int fd, const void *buffer, size_t length) {
    const uint8_t *frame = (const uint8_t *)buffer;
    if (fd != BUS_FD) {
        /* Process output that goes through this name must still reach its file; the direct system
           call avoids calling this function again. */
        return (ssize_t)syscall(SYS_write, fd, buffer, length);
    }
    Drain();
    /* Tested before the frame is looked at, because the code below reads four bytes. */
    if (length != 4) {
        Line("bus write length %u -> -1", (unsigned)length);
        Check(0, "a register write is one 4-byte frame");
        return -1;
    }
    Check(bus.device == 0x20, "writes go to the selected device 0x20");
    /* Counted here and not checked per write, so a wrong order gives one failed check at the end
       of a start or of the exposure runs instead of one per frame. */
    if (!bus.reg_width_set || !bus.data_width_set) {
        ++bus.order_errors;
    }
    /* The widths hold for a single frame: a second write without a fresh pair of commands counts
       as an order error. */
    bus.reg_width_set = bus.data_width_set = 0;
    ++bus.writes;
    /* Register and value both travel low byte first. The frame 1a 30 dc 10 is shown as 0x301A =
       0x10DC. */
    Line("bus write %02x %02x %02x %02x -> 4   (0x%04X = 0x%04X)", frame[0], frame[1], frame[2],
         frame[3], (unsigned)(frame[0] | frame[1] << 8), (unsigned)(frame[2] | frame[3] << 8));
    return 4;
}

int close(int fd) {
    /* Also the way main closes its saved copy of standard output. */
    if (fd != BUS_FD) {
        return (int)syscall(SYS_close, fd);
    }
    Drain();
    /* A second close fails this check, which is how a repeated sensor_exit would be caught closing
       the bus twice. */
    Check(bus.open, "only an open bus is closed");
    bus.open = 0;
    Line("bus close bus -> 0");
    return 0;
}

/* The layout of struct timespec for the target's own time_t, and on targets
 * whose time_t is 32 bits, the 64-bit one of their *64 entries. */
struct NativeTimespec {
    long seconds;
    long nanoseconds;
};

/* Returns at once without sleeping, so the session takes no real time for the driver's delays. The
   total is kept in whole milliseconds: 1 s and 500000000 ns add 1500, and a part below a
   millisecond is cut off. */
static int Pause(const char *name, long long seconds, long nanoseconds) {
    Drain();
    Line("bus %s %lld s %ld ns -> 0", name, seconds, nanoseconds);
    ++bus.pauses;
    bus.pause_ms += (unsigned long)(seconds * 1000 + nanoseconds / 1000000);
    return 0;
}

/* `remaining` can stay untouched, because the pause is reported as completed and the caller has no
   rest to sleep. */
int nanosleep(const struct NativeTimespec *request, struct NativeTimespec *remaining) {
    (void)remaining;
    return Pause("nanosleep", request->seconds, request->nanoseconds);
}

#if defined(__TIMESIZE) && __TIMESIZE == 32
/* The nanoseconds take the low half of the second 64-bit word, and the padding fills it up to the
   size the caller passes. */
struct Timespec64 {
    int64_t seconds;
    int32_t nanoseconds;
    int32_t padding;
};

/* A driver built for 64-bit time on a 32-bit target calls this name instead of nanosleep. It logs
   as "nanosleep" so that the transcript is the same for both builds. */
int __nanosleep64(const struct Timespec64 *request, struct Timespec64 *remaining);
int __nanosleep64(const struct Timespec64 *request, struct Timespec64 *remaining) {
    (void)remaining;
    return Pause("nanosleep", request->seconds, request->nanoseconds);
}

/* The name ioctl takes under 64-bit time. It too logs under the plain name, for the same reason. */
int __ioctl_time64(int fd, unsigned long request, ...);
int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list arguments;
    void *argument;
    va_start(arguments, request);
    argument = va_arg(arguments, void *);
    va_end(arguments);
    return Ioctl("ioctl", fd, request, argument);
}
#endif

/* ------------------------------------------------------------------------ */
/* The ISP host                                                              */

static struct {
    /* Copies of the tables the driver hands over. After registration the session calls the driver
       mainly through these slots, as a host would, so they must be filled before the first such
       call. */
    SensorExpFunction isp;
    AeExpFunction ae;
    AwbExpFunction awb;
    /* Indexed ISP 0, AE 1, AWB 2; set on registration and cleared on withdrawal. */
    int registered[3];
    int calls; /* registration calls in order: ISP 1, AE 2, AWB 3 */
} host;

/* Turns a function pointer into text that is the same on every platform, since an address would
   differ from run to run. */
static const char *SlotName(void (*slot)(void)) {
    /* A slot holding an exported function is named; others say "set". */
    static const struct {
        size_t member;
        const char *name;
    } kNamed[] = {
        {offsetof(Driver, sensor_init), "sensor_init"},
        {offsetof(Driver, sensor_exit), "sensor_exit"},
        {offsetof(Driver, sensor_global_init), "sensor_global_init"},
        {offsetof(Driver, cmos_set_wdr_mode), "cmos_set_wdr_mode"},
        {offsetof(Driver, cmos_get_isp_default), "cmos_get_isp_default"},
        {offsetof(Driver, cmos_get_isp_black_level), "cmos_get_isp_black_level"},
        {offsetof(Driver, cmos_get_sns_regs_info), "cmos_get_sns_regs_info"},
        {offsetof(Driver, cmos_set_pixel_detect), "cmos_set_pixel_detect"},
    };
    size_t i;
    if (slot == NULL) {
        return "empty";
    }
    for (i = 0; i < sizeof kNamed / sizeof kNamed[0]; ++i) {
        void (*exported)(void);
        /* Reads the member at its byte offset in d. The copy gives one common pointer type for
           functions of different signatures. */
        memcpy(&exported, (const unsigned char *)&d + kNamed[i].member, sizeof exported);
        if (exported == slot) {
            return kNamed[i].name;
        }
    }
    /* Reached for a slot that is filled with a function not listed in kNamed. */
    return "set";
}

/* Reads a table as consecutive function pointers, so `count` must not exceed the pointers it
   holds. Slots are numbered from 1, which is why the AE checks speak of slots 7 and 9. */
static void Slots(const char *table, const void *slots, size_t count) {
    size_t i;
    fprintf(g_out, "  %s:", table);
    for (i = 0; i < count; ++i) {
        void (*slot)(void);
        memcpy(&slot, (const unsigned char *)slots + i * sizeof slot, sizeof slot);
        fprintf(g_out, " %u=%s", (unsigned)(i + 1), SlotName(slot));
    }
    fputc('\n', g_out);
}

/* The name is printed and compared within the size of its array, so it need not end in a zero. */
static void Desc(const LibDesc *desc, const char *expected) {
    Line("  descriptor index %d name \"%.*s\"", desc->s32Index, (int)sizeof desc->acName,
         desc->acName);
    Check(desc->s32Index == 0, "the descriptor has index 0");
    Check(strncmp(desc->acName, expected, sizeof desc->acName) == 0,
          "the descriptor names the host library");
}

static void HostCall(int which, const char *name, int32_t dev, int32_t id) {
    Drain();
    Line("host %s dev %d sensor %d -> 0", name, dev, id);
    Check(dev == 0, "the host calls name device 0");
    Check(id == AR0330_SENSOR_ID, "the host calls name sensor 330");
    /* The counter holds the last call modulo 3: 0 expects ISP, 1 expects AE, 2 expects AWB. After
       AWB it is 0 again, so the withdrawal calls are held to the same order as the registrations. */
    Check(host.calls % 3 + 1 == which, "ISP, AE and AWB follow each other in order");
    /* Set from the call just made, not counted up, so one call out of order does not make the
       following ones fail too. */
    host.calls = which % 3;
}

/* The registration functions copy the table they are given, so the session does not depend on how
   long the driver keeps it. They report success without exception, so the driver sees no refusal
   in this session. */
int32_t NOLU_MPI_ISP_SensorRegCallBack(int32_t s32Dev, int32_t s32SensorId,
                                       SensorExpFunction *pstSensorExpFunc) {
    HostCall(1, "NOLU_MPI_ISP_SensorRegCallBack", s32Dev, s32SensorId);
    memcpy(&host.isp, pstSensorExpFunc, sizeof host.isp);
    Slots("sensor table", &host.isp, 9);
    host.registered[0] = 1;
    return 0;
}

int32_t NOLU_MPI_AE_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId,
                                      AeExpFunction *pstAeExpFunc) {
    HostCall(2, "NOLU_MPI_AE_SensorRegCallBack", s32Dev, s32SensorId);
    Desc(pstAeLib, "nolu_ae_lib");
    memcpy(&host.ae, pstAeExpFunc, sizeof host.ae);
    Slots("AE table", &host.ae, 9);
    Check(host.ae.pfn_reserved7 == NULL && host.ae.pfn_reserved9 == NULL,
          "AE slots 7 and 9 are empty");
    host.registered[1] = 1;
    return 0;
}

int32_t NOLU_MPI_AWB_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId,
                                       AwbExpFunction *pstAwbExpFunc) {
    HostCall(3, "NOLU_MPI_AWB_SensorRegCallBack", s32Dev, s32SensorId);
    Desc(pstAwbLib, "nolu_awb_lib");
    memcpy(&host.awb, pstAwbExpFunc, sizeof host.awb);
    Slots("AWB table", &host.awb, 1);
    host.registered[2] = 1;
    return 0;
}

/* Withdrawal only clears the flag; the copied table stays in `host`. */
int32_t NOLU_MPI_ISP_SensorUnRegCallBack(int32_t s32Dev, int32_t s32SensorId) {
    HostCall(1, "NOLU_MPI_ISP_SensorUnRegCallBack", s32Dev, s32SensorId);
    host.registered[0] = 0;
    return 0;
}

int32_t NOLU_MPI_AE_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId) {
    HostCall(2, "NOLU_MPI_AE_SensorUnRegCallBack", s32Dev, s32SensorId);
    Desc(pstAeLib, "nolu_ae_lib");
    host.registered[1] = 0;
    return 0;
}

int32_t NOLU_MPI_AWB_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId) {
    HostCall(3, "NOLU_MPI_AWB_SensorUnRegCallBack", s32Dev, s32SensorId);
    Desc(pstAwbLib, "nolu_awb_lib");
    host.registered[2] = 0;
    return 0;
}

/* ------------------------------------------------------------------------ */
/* The session                                                               */

static void Call(const char *text) {
    /* Drained first, so output still waiting is placed under the previous call and not under the
       new heading. */
    Drain();
    fputc('\n', g_out);
    Line("> %s", text);
}

/* When a driver call is written as the argument, it has finished before this body runs, so the
   drain puts its prints and bus lines ahead of the result. */
static void Result(int32_t result) {
    Drain();
    Line("  -> %d", result);
}

/* Reads the driver's own variables through d, so it shows what a call changed even when that call
   returns nothing. */
static void State(void) {
    Drain();
    Line("  state: image mode %u, WDR mode %u, started %u", *d.gu8SensorImageMode, *d.genSensorMode,
         *d.bSensorInit);
}

/* Has to run before the other session steps, which call through the slots in `host`; those are
   null until the driver has registered. */
static void Registration(void) {
    int32_t result;
    Call("sensor_register_callback()");
    result = d.sensor_register_callback();
    Result(result);
    Check(result == 0 && host.registered[0] && host.registered[1] && host.registered[2],
          "all three tables are registered");
    Check(host.isp.pfn_sensor_init == d.sensor_init && host.isp.pfn_sensor_exit == d.sensor_exit &&
              host.isp.pfn_cmos_get_sns_regs_info == d.cmos_get_sns_regs_info,
          "the sensor table holds the exported start, stop and fetch");
}

static void WdrMode(uint32_t mode) {
    char text[64];
    snprintf(text, sizeof text, "sensor table: cmos_set_wdr_mode(%u)", mode);
    Call(text);
    host.isp.pfn_cmos_set_wdr_mode(mode);
    State();
}

static int32_t ImageMode(const ImageModeRequest *request) {
    char text[96];
    int32_t result;
    if (request == NULL) {
        Call("sensor table: cmos_set_image_mode(null)");
        result = host.isp.pfn_cmos_set_image_mode(NULL);
    } else {
        /* The driver gets a private copy, so the constant requests in Session cannot be altered by
           the call. */
        ImageModeRequest copy = *request;
        snprintf(text, sizeof text, "sensor table: cmos_set_image_mode(%ux%u at %.2f fps)",
                 copy.u16Width, copy.u16Height, (double)copy.f32Fps);
        Call(text);
        result = host.isp.pfn_cmos_set_image_mode(&copy);
    }
    Result(result);
    State();
    return result;
}

static void Defaults(void) {
    static IspCmosDefault isp;
    static AeSensorDefault ae;
    IspBlackLevel black;
    AwbSensorDefault awb;
    /* Host records arrive with earlier content: what the driver leaves alone
     * shows as 0xee. */
    memset(&isp, 0xee, sizeof isp);
    /* The record is dumped whole, padding included, so bytes left alone appear as 0xee and folded
       runs such as "ee*32" mark the larger untouched areas. */
    memset(&ae, 0xee, sizeof ae);
    memset(&black, 0xee, sizeof black);
    memset(&awb, 0xee, sizeof awb);

    Call("sensor table: cmos_get_isp_default(record)");
    Result(host.isp.pfn_cmos_get_isp_default(&isp));
    Dump("  IspCmosDefault", &isp, sizeof isp);
    Call("sensor table: cmos_get_isp_black_level(record)");
    Result(host.isp.pfn_cmos_get_isp_black_level(&black));
    Dump("  IspBlackLevel", &black, sizeof black);
    Call("AE table: cmos_get_ae_default(record)");
    Result(host.ae.pfn_cmos_get_ae_default(&ae));
    Dump("  AeSensorDefault", &ae, sizeof ae);
    Call("AWB table: cmos_get_awb_default(record)");
    Result(host.awb.pfn_cmos_get_awb_default(&awb));
    Dump("  AwbSensorDefault", &awb, sizeof awb);
}

static void Start(void) {
    unsigned writes = bus.writes;
    Call("sensor table: sensor_init()");
    host.isp.pfn_sensor_init();
    Drain();
    Line("  %u register writes", bus.writes - writes);
    State();
    Check(*d.bSensorInit == 1, "the sensor counts as started");
    /* The error count is not reset, so this covers the writes made so far, not just those of this
       start. */
    Check(bus.order_errors == 0, "every write follows both width commands");
}

/* Runs a register sequence directly, without sensor_init choosing it, and reports the writes and
   pauses it added to the session's totals. */
static void Sequence(const char *name, void (*sequence)(void)) {
    unsigned writes = bus.writes;
    unsigned pauses = bus.pauses;
    unsigned long pause_ms = bus.pause_ms;
    char text[64];
    snprintf(text, sizeof text, "%s()", name);
    Call(text);
    sequence();
    Drain();
    Line("  %u register writes, %u pauses of %lu ms in all", bus.writes - writes,
         bus.pauses - pauses, bus.pause_ms - pause_ms);
}

static void PixelDetect(uint32_t on) {
    char text[64];
    snprintf(text, sizeof text, "sensor table: cmos_set_pixel_detect(%u)", on);
    Call(text);
    host.isp.pfn_cmos_set_pixel_detect(on);
    Drain();
}

/* The host's copy of the table it fetched last, for the flag check. */
static SnsRegsInfo g_fetched;
/* The table as it was one fetch earlier. It starts as zeros, which does no harm because the first
   fetch is treated as a rebuild and its values are not compared. */
static SnsRegsInfo g_previous;
/* Set by Exposure before its first fetch and again when pixel detect is switched off; cleared by
   the next fetch into a real destination. */
static int g_rebuild = 1; /* the next fetch rebuilds the table */

static void Fetch(int null_destination) {
    static const char *const kFields = "bWrite delay addr register bytes value bytes";
    int32_t result;
    uint32_t i;
    /* The null case only records the answer. It returns before the copies and g_rebuild are
       touched, so the following fetch is judged as if this one had not happened. */
    if (null_destination) {
        Call("sensor table: cmos_get_sns_regs_info(null)");
        Result(host.isp.pfn_cmos_get_sns_regs_info(NULL));
        return;
    }
    /* Must come before the call, which overwrites g_fetched in place. */
    g_previous = g_fetched;
    result = host.isp.pfn_cmos_get_sns_regs_info(&g_fetched);
    Drain();
    Line("  fetch -> %d: kind %u, count %u, window %u; entries (%s):", result, g_fetched.u32BusKind,
         g_fetched.u32EntryCount, g_fetched.u8DelayWindow, kFields);
    Check(result == 0, "the fetch succeeds");
    /* A comparison of the whole record, so unused entries and padding have to match as well as the
       entries in use. */
    Check(memcmp(&g_fetched, d.g_stPreSnsRegsInfo, sizeof g_fetched) == 0,
          "the fetched table equals the driver's copy handed out");
    /* The second bound keeps the loop inside the array if the driver reports more entries than the
       table has. */
    for (i = 0; i < g_fetched.u32EntryCount && i < AR0330_SNS_REG_ENTRIES; ++i) {
        const SnsRegEntry *e = &g_fetched.astEntries[i];
        int changed = e->u32Value != g_previous.astEntries[i].u32Value;
        /* Five entries are taken as the sign of a WDR table, in which entries 0 and 3 hold the two
           integration times. */
        int wdr = g_fetched.u32EntryCount == 5;
        Line("    %u: %u %u 0x%02x 0x%04x %u %u %u", i, e->bWrite, e->u8FrameDelay, e->u8BusAddr,
             e->u32Register, e->u32RegisterBytes, e->u32Value, e->u32ValueBytes);
        Check(e->u8BusAddr == *d.sensor_i2c_addr && e->u32RegisterBytes == *d.sensor_addr_byte &&
                  e->u32ValueBytes == *d.sensor_data_byte,
              "every entry carries the bus geometry");
        if (!g_rebuild) {
            /* Entries are flagged when their value differs from the last fetch. In WDR entries 0
               and 3 are expected to be flagged in each fetch, even at an unchanged value, while
               entry 2 with the same gain as before is expected to be clear. */
            int expected = changed || (wdr && (i == 0 || i == 3));
            Check((int)e->bWrite == expected, "an entry is flagged when its value changed");
        } else {
            Check(e->bWrite == 1, "a rebuilt table flags every entry");
        }
    }
    /* Also shows changes outside the printed fields, such as entries beyond the count. */
    DumpChanges((const uint8_t *)&g_previous, (const uint8_t *)&g_fetched, sizeof g_fetched);
    g_rebuild = 0;
}

/* A frame of a simple AE: a scene needs `exposure`, integration time in
 * lines times gain (1024 = 1x); the integration time takes as much as the frame allows and the
 * gains the rest. In WDR the long exposure is bounded by cmos_get_int_time_max for the ratio and
 * the short one follows at that ratio. Integers only, so every platform makes the same requests. */
static void Frame(unsigned frame, uint64_t exposure, uint32_t int_time_max, uint32_t ratio) {
    uint32_t int_time;
    uint32_t again;
    /* Outside the range the check below allows, so a call that leaves the index unset is noticed. */
    uint32_t index = 99;
    uint64_t rest;
    uint32_t dgain;
    int wdr = *d.genSensorMode != WDR_MODE_NONE;
    Drain();
    Line("frame %u: exposure %llu", frame, (unsigned long long)exposure);
    if (wdr) {
        /* Starts at the largest value, so the limit stays as it was if the driver does not fill
           the bound. */
        uint32_t bound = 0xFFFFFFFFu;
        host.ae.pfn_cmos_get_int_time_max(ratio, &bound);
        Line("  cmos_get_int_time_max(%u) -> %u", ratio, bound);
        if (bound < int_time_max) {
            int_time_max = bound;
        }
    }
    /* Gain 1x is 1024, so this is the time needed without gain. An exposure of 12000000 asks for
       11718 lines; under a limit of 1300 it is cut to that, and a gain of 12000000 / 1300 = 9230
       remains to be found. */
    int_time = (uint32_t)(exposure / 1024);
    if (int_time > int_time_max) {
        int_time = int_time_max;
    }
    /* The lower limit also keeps the divisor below from being zero. */
    if (int_time < 2) {
        int_time = 2;
    }
    rest = exposure / int_time; /* the gain still needed, 1024 = 1x */
    again = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)rest;
    {
        /* The call overwrites `again` with the step it chose, so the request is kept for the log
           and the check. */
        uint32_t requested = again;
        host.ae.pfn_cmos_calc_again(&again, &index);
        Line("  cmos_calc_again(%u) -> gain %u, index %u", requested, again, index);
        /* The chosen step must not exceed the request, except at index 0: the lowest step is 1x,
           and a request below 1024 can only be rounded up to it. */
        Check(index <= 28 && again >= 1024 && again <= 8192 && (again <= requested || index == 0),
              "the analog gain falls to a step of the table");
    }
    /* The digital gain makes up what the analog step left over, in units where 128 is 1x. For a
       needed gain of 9230 and an analog gain of 8192 that is 9230 * 128 / 8192 = 144. */
    rest = rest * 128 / again;
    dgain = rest < 128 ? 128 : rest > 2047 ? 2047 : (uint32_t)rest;
    if (wdr) {
        /* The ratio has 64 as 1x, so 1024 means 16 to 1: a long time of 800 lines gives 800 * 64 /
           1024 = 50. The product is taken in 64 bits so that it cannot overflow. */
        uint32_t short_time = (uint32_t)((uint64_t)int_time * 64 / ratio);
        if (short_time < 2) {
            short_time = 2;
        }
        Line("  cmos_update_int_time(%u), cmos_update_int_time(%u)", int_time, short_time);
        /* Both times go through the same callback and the driver tells them apart by order, so the
           long one must come first. The check expects the first call in entry 0 and the second in
           entry 3. */
        host.ae.pfn_cmos_update_int_time(int_time);
        host.ae.pfn_cmos_update_int_time(short_time);
        Check(d.g_stSnsRegsInfo->astEntries[0].u32Value == int_time &&
                  d.g_stSnsRegsInfo->astEntries[3].u32Value == short_time,
              "the two WDR integration times go to entries 0 and 3");
    } else {
        Line("  cmos_update_int_time(%u)", int_time);
        host.ae.pfn_cmos_update_int_time(int_time);
        Check(d.g_stSnsRegsInfo->astEntries[0].u32Value == int_time,
              "the integration time goes to entry 0");
    }
    Line("  cmos_update_gains(%u, %u)", index, dgain);
    host.ae.pfn_cmos_update_gains(index, dgain);
    /* Looks at the driver's working table, before the fetch hands out a copy. */
    Check(d.g_stSnsRegsInfo->astEntries[2].u32Value == dgain,
          "the digital gain goes to entry 2 unchanged");
    /* Comes last, so the flags are checked against the updates made for this frame. */
    Fetch(0);
}

/* Scene: the exposure needed, falling and rising over a run of frames. */
static uint64_t SceneExposure(unsigned frame, unsigned frames) {
    static const uint64_t kLevels[] = {400000, 1500000, 6000000, 12000000, 900000, 60000, 3000};
    /* Spreads the seven levels evenly over the run. With 300 frames, frame 42 gives 294 / 300 = 0
       and frame 43 gives 301 / 300 = 1, so the first level lasts 43 frames. */
    unsigned step = frame * (unsigned)(sizeof kLevels / sizeof kLevels[0]) / frames;
    unsigned within = frame % 8;
    /* Within each group of eight frames the exposure climbs by a sixteenth of the level per frame:
       400000 reaches 575000 at the eighth frame and then drops back, so values keep changing
       inside a level. */
    return kLevels[step] + (uint64_t)within * kLevels[step] / 16;
}

static void SetFps(float fps, AeSensorDefault *ae) {
    char text[64];
    snprintf(text, sizeof text, "AE table: cmos_set_fps(%.2f, record)", (double)fps);
    Call(text);
    /* The driver writes the new timing into the record, and Exposure takes the integration time
       limit for the next frames from there. */
    host.ae.pfn_cmos_set_fps(fps, ae);
    Drain();
    Line("  record: fps %.3f, base lines %u, frame lines %u, int time max %u, half second %u",
         (double)ae->f32Fps, ae->u32BaseFrameLines, ae->u32FrameLines, ae->u32IntTimeMax,
         ae->u32HalfSecondLines);
}

static void SetFrameLines(uint32_t lines, AeSensorDefault *ae) {
    char text[64];
    snprintf(text, sizeof text, "AE table: cmos_set_frame_lines(%u, record)", lines);
    Call(text);
    /* Changes the frame length directly, leaving the printed result to show what the driver made
       of the limit. */
    host.ae.pfn_cmos_set_frame_lines(lines, ae);
    Drain();
    Line("  record: frame lines %u, int time max %u", ae->u32FrameLines, ae->u32IntTimeMax);
}

static void Exposure(const char *title, unsigned frames, uint32_t ratio) {
    static AeSensorDefault ae;
    unsigned frame;
    Call(title);
    /* The record is static and would otherwise carry over values from the previous run. */
    memset(&ae, 0, sizeof ae);
    Result(host.ae.pfn_cmos_get_ae_default(&ae));
    SetFps(30.0f, &ae);
    /* The table is expected to be rebuilt after the mode change before this run, so the first
       fetch must flag its entries whatever their values. */
    g_rebuild = 1;
    Call("first fetch");
    Fetch(0);
    for (frame = 0; frame < frames; ++frame) {
        /* The events fall before the frame they share a number with. For 300 frames they come at
           75, 150, 225, 290, 295 and 297. `frames` must be at least 10, as the subtractions below
           are unsigned. */
        if (frame == frames / 4) {
            SetFps(15.0f, &ae);
        } else if (frame == frames / 2) {
            /* Lengthens the frame relative to its current value, so the step depends on the frame
               rate set a quarter of the run earlier. */
            SetFrameLines(ae.u32FrameLines + 400, &ae);
        } else if (frame == frames * 3 / 4) {
            SetFps(25.0f, &ae);
        } else if (frame == frames - 10) {
            PixelDetect(1);
        } else if (frame == frames - 5) {
            PixelDetect(0);
            /* Leaving pixel detect is expected to make the driver rebuild its table, so this
               frame's fetch must flag its entries even where the values did not change. */
            g_rebuild = 1;
        } else if (frame == frames - 3) {
            /* A null fetch in the middle of the run; the frame right after it shows whether the
               driver's flags were disturbed. */
            Fetch(1);
        }
        /* The limit is read from the record for each frame, so a change of rate or length takes
           effect in the same frame. */
        Frame(frame, SceneExposure(frame, frames), ae.u32IntTimeMax, ratio);
    }
}

static void Session(void) {
    static const ImageModeRequest kRequests[] = {
        {1920, 1080, 30.0f},  {1280, 720, 25.0f},  {2000, 1000, 30.0f}, {2048, 1536, 30.0f},
        {2100, 1000, 30.0f},  {2304, 1296, 30.0f}, {2305, 1000, 30.0f}, {1920, 1537, 30.0f},
        {1920, 1080, 30.01f}, {1280, 720, 0.0f},
    };
    /* The last entry is tried only in the first loop over the modes; the defaults loop stops after
       the three named ones. */
    static const uint32_t kModes[] = {WDR_MODE_NONE, WDR_MODE_2TO1_HALF_RATE_FRAME,
                                      WDR_MODE_2TO1_FULL_RATE_FRAME, 1};
    static const ImageModeRequest k1080 = {1920, 1080, 30.0f};
    static const ImageModeRequest k1536 = {2048, 1536, 30.0f};
    static const ImageModeRequest k1296 = {2304, 1296, 30.0f};
    static const uint32_t kScript[] = {0x301A0001, 0xFFFE0064, 0x30640805, 0x31AE0202, 0xFFFE05DC,
                                       0x300A1000, 0xFFFE0000, 0x301A10DC, 0xFFFF0000, 0x12345678};
    /* The word behind the end word is there to be ignored: if the driver ran on, its write would
       appear in the transcript. */
    static const uint32_t kEmptyScript[] = {0xFFFF1234, 0x301A0001};
    size_t i;

    Line("# libar0330 session transcript");
    Line("exported constants: sensor_i2c_addr 0x%02x, sensor_addr_byte %u, sensor_data_byte %u",
         *d.sensor_i2c_addr, *d.sensor_addr_byte, *d.sensor_data_byte);
    /* Taken before the first driver call, so it records the values the driver is loaded with. */
    State();

    /* From here on the slots in `host` can be used. */
    Registration();

    Call("sensor table: sensor_global_init()");
    host.isp.pfn_sensor_global_init();
    State();
    Call("sensor_set_inifile_path(\"/etc/camera/\")");
    Result(d.sensor_set_inifile_path("/etc/camera/"));
    Call("sensor_set_inifile_path(null)");
    Result(d.sensor_set_inifile_path(NULL));

    for (i = 0; i < sizeof kModes / sizeof kModes[0]; ++i) {
        WdrMode(kModes[i]);
    }
    for (i = 0; i < sizeof kRequests / sizeof kRequests[0]; ++i) {
        ImageMode(&kRequests[i]);
    }
    ImageMode(NULL);

    /* Every default record in each WDR mode, before the sensor starts. */
    for (i = 0; i < 3; ++i) {
        WdrMode(kModes[i]);
        Defaults();
    }
    /* Goes back to linear mode, since the loop above ends in a WDR mode. */
    WdrMode(WDR_MODE_NONE);

    /* Start-up in each image mode; the bus opens once and stays open. */
    ImageMode(&k1080);
    Start();
    /* Asking again for the mode that is running must return -1. The other mode changes are only
       recorded, and their outcome is left to the comparison. */
    Check(ImageMode(&k1080) == -1, "the running mode is refused once started");
    ImageMode(&k1536);
    Start();
    ImageMode(&k1296);
    Start();

    Sequence("sensor_init_2M_1080p", d.sensor_init_2M_1080p);
    Sequence("sensor_init_3M_1536p_mipi", d.sensor_init_3M_1536p_mipi);
    Sequence("sensor_init_3M_1296p_mipi", d.sensor_init_3M_1296p_mipi);
    Sequence("sensor_init_3M_1296p", d.sensor_init_3M_1296p);
    Sequence("sensor_init_3M_1536p", d.sensor_init_3M_1536p);
    /* Shows whether running the sequences directly changed the driver's recorded modes or its
       started flag. */
    State();

    /* Pixel detect on and off in each image mode. */
    ImageMode(&k1080);
    PixelDetect(1);
    PixelDetect(0);
    ImageMode(&k1536);
    /* Passes a value other than 0 and 1, so the transcript records how the driver takes it. */
    PixelDetect(2);
    PixelDetect(0);
    ImageMode(&k1296);
    PixelDetect(1);
    PixelDetect(0);

    Call("sensor_prog(script)");
    d.sensor_prog(kScript);
    Drain();
    Call("sensor_prog(script of an end word only)");
    d.sensor_prog(kEmptyScript);
    Call("sensor_write_register(0x1301A, 0x210DC)");
    /* Both arguments are wider than the 16 bits a frame has room for; the bus line shows what is
       sent of them. */
    Result(d.sensor_write_register(0x1301A, 0x210DC));
    Call("sensor_read_register(0x3000)");
    Result(d.sensor_read_register(0x3000));
    Call("sensor_i2c_init()");
    Result(d.sensor_i2c_init());

    /* Exposure: linear at 1080p, then both WDR modes. */
    WdrMode(WDR_MODE_NONE);
    ImageMode(&k1080);
    Start();
    Call("AE table: cmos_get_ae_default(null)");
    Result(host.ae.pfn_cmos_get_ae_default(NULL));
    Call("AE table: cmos_get_int_time_max(64, null)");
    host.ae.pfn_cmos_get_int_time_max(64, NULL);
    Drain();
    /* The ratio has no effect in linear mode, as Frame uses it only for WDR. */
    Exposure("linear exposure, 300 frames", 300, 64);
    WdrMode(WDR_MODE_2TO1_FULL_RATE_FRAME);
    Exposure("2to1 full-rate WDR exposure, 150 frames, ratio 16", 150, 16 * 64);
    WdrMode(WDR_MODE_2TO1_HALF_RATE_FRAME);
    ImageMode(&k1536);
    Start();
    Exposure("2to1 half-rate WDR exposure, 150 frames, ratio 8", 150, 8 * 64);
    Check(bus.order_errors == 0, "every write follows both width commands");

    /* Stop. */
    Call("sensor table: sensor_exit()");
    Result(host.isp.pfn_sensor_exit());
    Call("sensor table: sensor_exit() again");
    Result(host.isp.pfn_sensor_exit());
    Call("sensor_write_register(0x301A, 0x0001) with the bus closed");
    /* With the bus closed, the answer and what the driver prints about it are the point of this
       call. */
    Result(d.sensor_write_register(0x301A, 0x0001));
    State();
    Call("sensor_unregister_callback()");
    Result(d.sensor_unregister_callback());
    Check(!host.registered[0] && !host.registered[1] && !host.registered[2],
          "all three registrations are withdrawn");
    Drain();
    fputc('\n', g_out);
    Line("# end: %u register writes, %u pauses of %lu ms in all", bus.writes, bus.pauses,
         bus.pause_ms);
}

/* ------------------------------------------------------------------------ */

static int Compare(const char *actual_path, const char *expected_path) {
    /* Opened in binary mode so that line ends are compared as they are stored. */
    FILE *actual = fopen(actual_path, "rb");
    FILE *expected = fopen(expected_path, "rb");
    unsigned line = 1;
    int a = 0;
    int e = 0;
    if (actual == NULL || expected == NULL) {
        fprintf(stderr, "transcript: cannot read %s\n",
                actual == NULL ? actual_path : expected_path);
        return -1;
    }
    do {
        a = fgetc(actual);
        e = fgetc(expected);
        /* Covers different lengths too: at the end of the shorter file EOF meets a byte of the
           longer one. The loop therefore ends either on a difference or with both files at EOF,
           and the final test of a == e tells which. */
        if (a != e) {
            fprintf(stderr, "transcript: %s differs from %s from line %u on\n", actual_path,
                    expected_path, line);
            break;
        }
        if (a == '\n') {
            ++line;
        }
    } while (a != EOF);
    fclose(actual);
    fclose(expected);
    return a == e ? 0 : -1;
}

int main(int argc, char **argv) {
    const char *library = NULL;
    const char *out_path = NULL;
    const char *expect_path = NULL;
    int saved_stdout;
    int i;
    /* Options are taken in pairs. An unknown name or one without a value leaves i short of argc,
       which leads to the usage message: with "--out f x", argc is 4 and the loop ends at i = 3. */
    for (i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0) {
            library = argv[i + 1];
        } else if (strcmp(argv[i], "--out") == 0) {
            out_path = argv[i + 1];
        } else if (strcmp(argv[i], "--expect") == 0) {
            expect_path = argv[i + 1];
        } else {
            break;
        }
    }
    if (i != argc || out_path == NULL) {
        fprintf(stderr, "usage: %s [--library PATH] --out FILE [--expect FILE]\n", argv[0]);
        return 2;
    }
#ifdef AR0330_TRANSCRIPT_DLOPEN
    if (library == NULL) {
        fprintf(stderr, "transcript: --library is needed to load the driver\n");
        return 2;
    }
#endif
    /* Both files and the driver must be ready before descriptor 1 is redirected, so setup errors
       end the program with nothing to undo. */
    g_out = fopen(out_path, "w");
    g_capture = tmpfile();
    if (g_out == NULL || g_capture == NULL || LoadDriver(library) != 0) {
        fprintf(stderr, "transcript: cannot set up the session\n");
        return 1;
    }

    /* The driver's standard output goes to the capture for the session. */
    fflush(stdout);
    /* Keeps the real standard output so it can be put back after the session. */
    saved_stdout = dup(1);
    /* From here descriptor 1 and g_capture share one open file and one offset, which is why Drain
       reads with pread. */
    if (saved_stdout < 0 || dup2(fileno(g_capture), 1) < 0) {
        fprintf(stderr, "transcript: cannot capture standard output\n");
        return 1;
    }
    Session();
    /* Picks up prints made after the session's last drain; it has to run while g_out is still
       open. */
    Drain();
    fflush(stdout);
    /* The flush before this sends remaining buffered text to the capture and not to the real
       standard output. */
    dup2(saved_stdout, 1);
    close(saved_stdout);

    /* Buffered data may fail to be written only now, so the result counts. The file must also be
       closed before Compare opens it by name, or its end could be missing. */
    if (fclose(g_out) != 0) {
        fprintf(stderr, "transcript: cannot write %s\n", out_path);
        return 1;
    }
    /* Failed checks end the run with status 1 before the comparison, even when no expected file
       was given. */
    if (g_failures > 0) {
        fprintf(stderr, "transcript: %d checks failed\n", g_failures);
        return 1;
    }
    if (expect_path != NULL && Compare(out_path, expect_path) != 0) {
        return 1;
    }
    return 0;
}

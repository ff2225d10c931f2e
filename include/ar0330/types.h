/* SPDX-License-Identifier: MIT
 *
 * AR0330 sensor driver: records and callback tables shared with the ISP host.
 *
 * Every record is little-endian with its fields at fixed byte offsets; the
 * assertions at the end of this file pin each size and each named offset so a
 * layout change fails the build on every target.
 */
#ifndef AR0330_TYPES_H
#define AR0330_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define AR0330_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define AR0330_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C89, C99 and C++98: a negative array size stops the build. */
#define AR0330_STATIC_ASSERT_JOIN2(a, b) a##b
#define AR0330_STATIC_ASSERT_JOIN(a, b) AR0330_STATIC_ASSERT_JOIN2(a, b)
#define AR0330_STATIC_ASSERT(cond, msg) \
    typedef char AR0330_STATIC_ASSERT_JOIN(ar0330_static_assert_, __LINE__)[(cond) ? 1 : -1]
#endif

/* Image modes, held in gu8SensorImageMode. */
enum {
    IMAGE_MODE_2M_1080P = 1, /* up to 1920 x 1080 */
    IMAGE_MODE_3M_1536P = 2, /* up to 2048 x 1536 */
    IMAGE_MODE_3M_1296P = 3  /* up to 2304 x 1296 */
};

/* WDR modes, held in genSensorMode. */
enum { WDR_MODE_NONE = 0, WDR_MODE_2TO1_HALF_RATE_FRAME = 3, WDR_MODE_2TO1_FULL_RATE_FRAME = 4 };

/* Identifies the sensor to the ISP host's registration functions. */
#define AR0330_SENSOR_ID 330

/* The host's unit for the AE's analog gains: this value is a gain of 1x. */
#define AR0330_AE_GAIN_UNIT 1024

/* ------------------------------------------------------------------------ */
/* Host binding                                                              */

/* Names the host library that an AE or AWB table belongs to. */
typedef struct LibDesc {
    int32_t s32Index;
    char acName[20];
} LibDesc;

typedef struct ImageModeRequest {
    uint16_t u16Width;  /* requested picture width in pixels */
    uint16_t u16Height; /* requested picture height in lines */
    float f32Fps;       /* requested frame rate */
} ImageModeRequest;

/* ------------------------------------------------------------------------ */
/* Register sync table                                                       */

#define AR0330_SNS_REG_ENTRIES 5 /* entries the driver uses: 4 linear, 5 WDR */

typedef struct SnsRegEntry {
    uint32_t bWrite;      /* 1: the host writes this entry to the sensor */
    uint8_t u8FrameDelay; /* frames the host waits before writing */
    uint8_t u8BusAddr;    /* sensor bus device address */
    uint8_t au8Reserved[2];
    uint32_t u32Register;      /* sensor register address */
    uint32_t u32RegisterBytes; /* width of the address in bytes */
    uint32_t u32Value;         /* value for the register */
    uint32_t u32ValueBytes;    /* width of the value in bytes */
} SnsRegEntry;

typedef struct SnsRegsInfo {
    uint32_t u32BusKind;
    uint32_t u32EntryCount;
    uint8_t u8DelayWindow;
    uint8_t au8Reserved[3];
    SnsRegEntry astEntries[AR0330_SNS_REG_ENTRIES];
    uint8_t au8HostArea[392]; /* laid out by the host; the driver never writes it */
} SnsRegsInfo;

/* ------------------------------------------------------------------------ */
/* AE defaults                                                               */

/*
 * Filled in place by the AE callbacks. The host's record may be larger; the
 * driver writes nothing past the last word declared here. Reserved areas are
 * never written by the driver and keep the host's content.
 */
typedef struct AeSensorDefault {
    uint8_t au8Ramp[4]; /* four ascending values */
    uint8_t u8Param4;
    uint8_t au8Reserved5[3];
    uint32_t u32HalfSecondLines; /* lines in half a second at the set frame rate */
    uint32_t u32Param12;
    float f32Fps;
    uint8_t au8Reserved20[12];
    uint32_t u32BaseFrameLines;  /* frame length at the set frame rate */
    uint32_t u32FrameLinesLimit; /* largest frame length */
    uint32_t u32FrameLines;      /* current frame length */

    /* Integration time, in lines. */
    uint32_t u32IntTimeMax;
    uint32_t u32IntTimeMin;
    uint32_t u32IntTimeOuterMax;
    uint32_t u32IntTimeOuterMin;
    uint32_t u32IntTimeStep;
    float f32IntTimeAccuracy;
    uint32_t u32IntTimeParam;

    /* Analog gain, AR0330_AE_GAIN_UNIT = 1x. */
    uint32_t u32AgainMax;
    uint32_t u32AgainMin;
    uint32_t u32AgainOuterMax;
    uint32_t u32AgainOuterMin;
    uint32_t u32AgainStep;
    float f32AgainAccuracy;
    uint8_t au8Reserved96[4];

    /* Digital gain, register 0x305E units. */
    uint32_t u32DgainMax;
    uint32_t u32DgainMin;
    uint32_t u32DgainOuterMax;
    uint32_t u32DgainOuterMin;
    uint32_t u32DgainStep;
    float f32DgainAccuracy;
    uint8_t au8Reserved124[4];

    uint32_t au32Param128[4];
    uint8_t au8Reserved144[256];
    uint32_t au32Param400[2];
    uint8_t au8Reserved408[2476];
    uint32_t au32Param2884[2];
} AeSensorDefault;

/* ------------------------------------------------------------------------ */
/* ISP pipeline defaults and black level                                    */

typedef struct IspRowTable {
    uint32_t bPresent;
    uint8_t au8Row[7][16];
} IspRowTable;

typedef struct IspByteCurves {
    uint32_t bPresent;
    uint8_t au8CurveA[128];
    uint8_t au8CurveB[128];
} IspByteCurves;

typedef struct IspWdrCurves {
    uint32_t bPresent;
    uint16_t au16ShortCurve[33];
    uint16_t au16LongCurve[257];
} IspWdrCurves;

typedef struct IspToneCurve {
    uint32_t bPresent;
    uint16_t au16Curve[257];
    uint8_t au8Reserved[2];
} IspToneCurve;

typedef struct IspCmosDefault {
    uint32_t au32Word[9]; /* interpreted by the host */
    IspRowTable stRowTable;
    IspByteCurves stByteCurves;
    uint8_t au8Block24[24];
    IspWdrCurves stWdrCurves; /* zero in linear operation */
    IspToneCurve stToneCurve;
    uint8_t au8Reserved1540[800];
    uint8_t au8Block8[8];
    uint32_t u32WidthLimit;
    uint32_t u32HeightLimit;
} IspCmosDefault;

typedef struct IspBlackLevel {
    uint32_t u32Reserved;
    uint16_t au16BlackValue[4];
} IspBlackLevel;

/* ------------------------------------------------------------------------ */
/* AWB defaults                                                              */

typedef struct AwbTable16 {
    uint32_t bPresent;
    uint8_t au8Value[16];
} AwbTable16;

/* Matrix elements are sign-magnitude: bit 15 the sign, bits 14..0 the
 * magnitude, 256 = 1. */
typedef struct AwbColorMatrix {
    uint16_t u16ColorTemp; /* kelvin */
    uint16_t au16Matrix[9];
} AwbColorMatrix;

typedef struct AwbSensorDefault {
    uint16_t u16RefColorTemp; /* kelvin */
    uint16_t au16RefGain[4];  /* 256 = 1 */
    uint8_t au8Reserved10[2];
    int32_t as32Param[6];
    AwbTable16 stTable16;
    AwbColorMatrix astColorMatrix[3]; /* from the highest colour temperature down */
} AwbSensorDefault;

/* ------------------------------------------------------------------------ */
/* Callback tables: arrays of function addresses, an empty slot is null.     */

typedef struct SensorExpFunction {
    void (*pfn_sensor_init)(void);
    int32_t (*pfn_sensor_exit)(void);
    void (*pfn_sensor_global_init)(void);
    int32_t (*pfn_cmos_set_image_mode)(ImageModeRequest *pstRequest);
    void (*pfn_cmos_set_wdr_mode)(uint32_t u32Mode);
    int32_t (*pfn_cmos_get_isp_default)(IspCmosDefault *pstDef);
    int32_t (*pfn_cmos_get_isp_black_level)(IspBlackLevel *pstBlackLevel);
    int32_t (*pfn_cmos_get_sns_regs_info)(SnsRegsInfo *pstRegsInfo);
    void (*pfn_cmos_set_pixel_detect)(uint32_t u32Enable);
} SensorExpFunction;

typedef struct AeExpFunction {
    int32_t (*pfn_cmos_get_ae_default)(AeSensorDefault *pstAeDef);
    void (*pfn_cmos_set_fps)(float f32Fps, AeSensorDefault *pstAeDef);
    void (*pfn_cmos_set_frame_lines)(uint32_t u32FrameLines, AeSensorDefault *pstAeDef);
    void (*pfn_cmos_update_int_time)(uint32_t u32IntTime);
    void (*pfn_cmos_update_gains)(uint32_t u32AgainIndex, uint32_t u32Dgain);
    void (*pfn_cmos_calc_again)(uint32_t *pu32Again, uint32_t *pu32AgainIndex);
    void (*pfn_reserved7)(void);
    void (*pfn_cmos_get_int_time_max)(uint32_t u32Ratio, uint32_t *pu32IntTimeMax);
    void (*pfn_reserved9)(void);
} AeExpFunction;

typedef struct AwbExpFunction {
    int32_t (*pfn_cmos_get_awb_default)(AwbSensorDefault *pstAwbDef);
} AwbExpFunction;

/* ------------------------------------------------------------------------ */
/* Layout pins                                                               */

#define AR0330_PIN(type, field, off) \
    AR0330_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")
#define AR0330_PIN_SIZE(type, size) AR0330_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define AR0330_PIN_SLOT(type, field, slot) \
    AR0330_PIN(type, field, ((slot)-1) * sizeof(void (*)(void)))

AR0330_PIN_SIZE(LibDesc, 24);
AR0330_PIN(LibDesc, s32Index, 0);
AR0330_PIN(LibDesc, acName, 4);

AR0330_PIN_SIZE(ImageModeRequest, 8);
AR0330_PIN(ImageModeRequest, u16Width, 0);
AR0330_PIN(ImageModeRequest, u16Height, 2);
AR0330_PIN(ImageModeRequest, f32Fps, 4);

AR0330_PIN_SIZE(SnsRegEntry, 24);
AR0330_PIN(SnsRegEntry, bWrite, 0);
AR0330_PIN(SnsRegEntry, u8FrameDelay, 4);
AR0330_PIN(SnsRegEntry, u8BusAddr, 5);
AR0330_PIN(SnsRegEntry, au8Reserved, 6);
AR0330_PIN(SnsRegEntry, u32Register, 8);
AR0330_PIN(SnsRegEntry, u32RegisterBytes, 12);
AR0330_PIN(SnsRegEntry, u32Value, 16);
AR0330_PIN(SnsRegEntry, u32ValueBytes, 20);

AR0330_PIN_SIZE(SnsRegsInfo, 524);
AR0330_PIN(SnsRegsInfo, u32BusKind, 0);
AR0330_PIN(SnsRegsInfo, u32EntryCount, 4);
AR0330_PIN(SnsRegsInfo, u8DelayWindow, 8);
AR0330_PIN(SnsRegsInfo, au8Reserved, 9);
AR0330_PIN(SnsRegsInfo, astEntries, 12);
AR0330_PIN(SnsRegsInfo, au8HostArea, 132);

AR0330_PIN_SIZE(AeSensorDefault, 2892);
AR0330_PIN(AeSensorDefault, au8Ramp, 0);
AR0330_PIN(AeSensorDefault, u8Param4, 4);
AR0330_PIN(AeSensorDefault, au8Reserved5, 5);
AR0330_PIN(AeSensorDefault, u32HalfSecondLines, 8);
AR0330_PIN(AeSensorDefault, u32Param12, 12);
AR0330_PIN(AeSensorDefault, f32Fps, 16);
AR0330_PIN(AeSensorDefault, au8Reserved20, 20);
AR0330_PIN(AeSensorDefault, u32BaseFrameLines, 32);
AR0330_PIN(AeSensorDefault, u32FrameLinesLimit, 36);
AR0330_PIN(AeSensorDefault, u32FrameLines, 40);
AR0330_PIN(AeSensorDefault, u32IntTimeMax, 44);
AR0330_PIN(AeSensorDefault, u32IntTimeMin, 48);
AR0330_PIN(AeSensorDefault, u32IntTimeOuterMax, 52);
AR0330_PIN(AeSensorDefault, u32IntTimeOuterMin, 56);
AR0330_PIN(AeSensorDefault, u32IntTimeStep, 60);
AR0330_PIN(AeSensorDefault, f32IntTimeAccuracy, 64);
AR0330_PIN(AeSensorDefault, u32IntTimeParam, 68);
AR0330_PIN(AeSensorDefault, u32AgainMax, 72);
AR0330_PIN(AeSensorDefault, u32AgainMin, 76);
AR0330_PIN(AeSensorDefault, u32AgainOuterMax, 80);
AR0330_PIN(AeSensorDefault, u32AgainOuterMin, 84);
AR0330_PIN(AeSensorDefault, u32AgainStep, 88);
AR0330_PIN(AeSensorDefault, f32AgainAccuracy, 92);
AR0330_PIN(AeSensorDefault, au8Reserved96, 96);
AR0330_PIN(AeSensorDefault, u32DgainMax, 100);
AR0330_PIN(AeSensorDefault, u32DgainMin, 104);
AR0330_PIN(AeSensorDefault, u32DgainOuterMax, 108);
AR0330_PIN(AeSensorDefault, u32DgainOuterMin, 112);
AR0330_PIN(AeSensorDefault, u32DgainStep, 116);
AR0330_PIN(AeSensorDefault, f32DgainAccuracy, 120);
AR0330_PIN(AeSensorDefault, au8Reserved124, 124);
AR0330_PIN(AeSensorDefault, au32Param128, 128);
AR0330_PIN(AeSensorDefault, au8Reserved144, 144);
AR0330_PIN(AeSensorDefault, au32Param400, 400);
AR0330_PIN(AeSensorDefault, au8Reserved408, 408);
AR0330_PIN(AeSensorDefault, au32Param2884, 2884);

AR0330_PIN_SIZE(IspRowTable, 116);
AR0330_PIN(IspRowTable, bPresent, 0);
AR0330_PIN(IspRowTable, au8Row, 4);
AR0330_PIN_SIZE(IspByteCurves, 260);
AR0330_PIN(IspByteCurves, bPresent, 0);
AR0330_PIN(IspByteCurves, au8CurveA, 4);
AR0330_PIN(IspByteCurves, au8CurveB, 132);
AR0330_PIN_SIZE(IspWdrCurves, 584);
AR0330_PIN(IspWdrCurves, bPresent, 0);
AR0330_PIN(IspWdrCurves, au16ShortCurve, 4);
AR0330_PIN(IspWdrCurves, au16LongCurve, 70);
AR0330_PIN_SIZE(IspToneCurve, 520);
AR0330_PIN(IspToneCurve, bPresent, 0);
AR0330_PIN(IspToneCurve, au16Curve, 4);
AR0330_PIN(IspToneCurve, au8Reserved, 518);

AR0330_PIN_SIZE(IspCmosDefault, 2356);
AR0330_PIN(IspCmosDefault, au32Word, 0);
AR0330_PIN(IspCmosDefault, stRowTable, 36);
AR0330_PIN(IspCmosDefault, stByteCurves, 152);
AR0330_PIN(IspCmosDefault, au8Block24, 412);
AR0330_PIN(IspCmosDefault, stWdrCurves, 436);
AR0330_PIN(IspCmosDefault, stToneCurve, 1020);
AR0330_PIN(IspCmosDefault, au8Reserved1540, 1540);
AR0330_PIN(IspCmosDefault, au8Block8, 2340);
AR0330_PIN(IspCmosDefault, u32WidthLimit, 2348);
AR0330_PIN(IspCmosDefault, u32HeightLimit, 2352);

AR0330_PIN_SIZE(IspBlackLevel, 12);
AR0330_PIN(IspBlackLevel, u32Reserved, 0);
AR0330_PIN(IspBlackLevel, au16BlackValue, 4);

AR0330_PIN_SIZE(AwbTable16, 20);
AR0330_PIN(AwbTable16, bPresent, 0);
AR0330_PIN(AwbTable16, au8Value, 4);
AR0330_PIN_SIZE(AwbColorMatrix, 20);
AR0330_PIN(AwbColorMatrix, u16ColorTemp, 0);
AR0330_PIN(AwbColorMatrix, au16Matrix, 2);

AR0330_PIN_SIZE(AwbSensorDefault, 116);
AR0330_PIN(AwbSensorDefault, u16RefColorTemp, 0);
AR0330_PIN(AwbSensorDefault, au16RefGain, 2);
AR0330_PIN(AwbSensorDefault, au8Reserved10, 10);
AR0330_PIN(AwbSensorDefault, as32Param, 12);
AR0330_PIN(AwbSensorDefault, stTable16, 36);
AR0330_PIN(AwbSensorDefault, astColorMatrix, 56);

AR0330_PIN_SIZE(SensorExpFunction, 9 * sizeof(void (*)(void)));
AR0330_PIN_SLOT(SensorExpFunction, pfn_sensor_init, 1);
AR0330_PIN_SLOT(SensorExpFunction, pfn_sensor_exit, 2);
AR0330_PIN_SLOT(SensorExpFunction, pfn_sensor_global_init, 3);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_set_image_mode, 4);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_set_wdr_mode, 5);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_get_isp_default, 6);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_get_isp_black_level, 7);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_get_sns_regs_info, 8);
AR0330_PIN_SLOT(SensorExpFunction, pfn_cmos_set_pixel_detect, 9);

AR0330_PIN_SIZE(AeExpFunction, 9 * sizeof(void (*)(void)));
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_get_ae_default, 1);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_set_fps, 2);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_set_frame_lines, 3);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_update_int_time, 4);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_update_gains, 5);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_calc_again, 6);
AR0330_PIN_SLOT(AeExpFunction, pfn_reserved7, 7);
AR0330_PIN_SLOT(AeExpFunction, pfn_cmos_get_int_time_max, 8);
AR0330_PIN_SLOT(AeExpFunction, pfn_reserved9, 9);

AR0330_PIN_SIZE(AwbExpFunction, sizeof(void (*)(void)));
AR0330_PIN_SLOT(AwbExpFunction, pfn_cmos_get_awb_default, 1);

/* The 32-bit target: 4-byte slots. */
#if defined(__arm__) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
AR0330_PIN_SIZE(SensorExpFunction, 36);
AR0330_PIN_SIZE(AeExpFunction, 36);
AR0330_PIN_SIZE(AwbExpFunction, 4);
#endif

#ifdef __cplusplus
}
#endif

#endif /* AR0330_TYPES_H */

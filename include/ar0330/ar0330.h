/* SPDX-License-Identifier: MIT
 *
 * AR0330 sensor driver: the exported interface.
 *
 * Results are 0 for success and -1 for failure unless stated otherwise.
 * Calls into the driver must not overlap: its state is a set of plain
 * process-wide variables.
 */
#ifndef AR0330_AR0330_H
#define AR0330_AR0330_H

#include <stdint.h>

#include "ar0330/host.h"
#include "ar0330/types.h"

#if defined(AR0330_BUILDING_LIBRARY)
#define AR0330_API __attribute__((visibility("default")))
#else
#define AR0330_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Registration with the ISP host. */
AR0330_API int32_t sensor_register_callback(void);
AR0330_API int32_t sensor_unregister_callback(void);
AR0330_API int32_t cmos_init_sensor_exp_function(SensorExpFunction *pstSensorExpFunc);
AR0330_API int32_t cmos_init_ae_exp_function(AeExpFunction *pstAeExpFunc);
AR0330_API int32_t cmos_init_awb_exp_function(AwbExpFunction *pstAwbExpFunc);

/* State and modes. */
AR0330_API void sensor_global_init(void);
AR0330_API void cmos_set_wdr_mode(uint32_t u32Mode);
/* Sets the directory prefix of the configuration file "ar0330_cfg.ini"; a
 * directory is passed with its trailing slash. Null restores "configs/". */
AR0330_API int32_t sensor_set_inifile_path(const char *pcPath);

/* Register bus on /dev/i2c-0, device 0x20 (the sensor's 8-bit write
 * address). Every failure prints one line on standard output. */

/* Opens the bus and selects the sensor, unless the bus is open already (then
 * 0 at once). -1 when the device cannot be opened. When the device select
 * fails, the result is that command's own negative result, not -1.
 * Departure from the host's contract, which keeps that descriptor open (and
 * has every later call return 0): the driver closes it and sets its
 * descriptor to -1. Frames on a descriptor that never selected the sensor
 * would go to whatever device it held; closed, the next call opens and
 * selects anew. */
AR0330_API int32_t sensor_i2c_init(void);
/* Closes the bus: 0, or -1 when it was not open. */
AR0330_API int32_t sensor_i2c_exit(void);
/* Writes one 16-bit value to one 16-bit register: 0 or -1. Departure from
 * the host's contract, which counts any write result of 0 or more as
 * success: a frame write that takes fewer than its 4 bytes fails (-1,
 * "I2C_WRITE error!"), since the register was not written. */
AR0330_API int32_t sensor_write_register(int32_t s32Addr, int32_t s32Data);
/* The bus is write-only for this driver: never reads, always returns 0. */
AR0330_API int32_t sensor_read_register(int32_t s32Addr);
/* Runs a register script: u32 words, tag in bits 31..16 and operand in bits
 * 15..0. Tag 0xFFFE pauses for operand milliseconds, tag 0xFFFF ends the
 * script, any other tag writes the operand to the register named by the tag.
 * The script must end with an end word. */
AR0330_API void sensor_prog(const uint32_t *pu32Script);
AR0330_API int32_t sensor_exit(void);

/* Start-up sequences and pixel-detect mode. They return nothing: a failed
 * register write is reported only by its printed line, and the sequence goes
 * on to its end and prints its success line all the same. sensor_init opens
 * the bus itself (ignoring the result) and runs the sequence of the current
 * image mode; the others expect an open bus. */
AR0330_API void sensor_init(void);
AR0330_API void sensor_init_2M_1080p(void);
AR0330_API void sensor_init_3M_1536p_mipi(void);
AR0330_API void sensor_init_3M_1296p_mipi(void);
AR0330_API void sensor_init_3M_1296p(void);
AR0330_API void sensor_init_3M_1536p(void);
AR0330_API void cmos_set_pixel_detect(uint32_t u32Enable);

/* Register sync table. */
AR0330_API int32_t cmos_get_sns_regs_info(SnsRegsInfo *pstRegsInfo);

/* Image-pipeline defaults. */
AR0330_API int32_t cmos_get_isp_default(IspCmosDefault *pstDef);
AR0330_API int32_t cmos_get_isp_black_level(IspBlackLevel *pstBlackLevel);

/* Exported state. */
AR0330_API extern SnsRegsInfo g_stSnsRegsInfo;     /* current sync table */
AR0330_API extern SnsRegsInfo g_stPreSnsRegsInfo;  /* copy last handed to the host */
AR0330_API extern uint8_t gu8SensorImageMode;      /* IMAGE_MODE_* */
AR0330_API extern uint32_t genSensorMode;          /* WDR_MODE_* */
AR0330_API extern uint32_t bSensorInit;            /* 1 once a start-up sequence ran */
AR0330_API extern const uint8_t sensor_i2c_addr;   /* bus device address, 0x20 */
AR0330_API extern const uint32_t sensor_addr_byte; /* register address width, 2 */
AR0330_API extern const uint32_t sensor_data_byte; /* register value width, 2 */

#ifdef __cplusplus
}
#endif

#endif /* AR0330_AR0330_H */

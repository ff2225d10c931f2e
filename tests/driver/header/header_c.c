/* SPDX-License-Identifier: MIT */
#include <stdio.h>

#include "ar0330/ar0330.h"

/* Built once for each C version; the build names the version it asked for. */
#if defined(AR0330_EXPECT_STDC_VERSION)
#if !defined(__STDC_VERSION__) || __STDC_VERSION__ != AR0330_EXPECT_STDC_VERSION
#error "not compiled as the C version this check stands for"
#endif
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#error "not compiled as C89"
#endif

/* Exercised from C: the table fillers and the layout of the tables they fill. */
int main(void) {
    SensorExpFunction sensor;
    AeExpFunction ae;
    AwbExpFunction awb;
    if (cmos_init_sensor_exp_function(&sensor) != 0 || cmos_init_ae_exp_function(&ae) != 0 ||
        cmos_init_awb_exp_function(&awb) != 0) {
        return 1;
    }
    if (sensor.pfn_sensor_global_init != sensor_global_init || ae.pfn_reserved7 != NULL ||
        awb.pfn_cmos_get_awb_default == NULL) {
        return 1;
    }
    if (sizeof(SnsRegsInfo) != 524 || sizeof(IspCmosDefault) != 2356 ||
        sizeof(AwbSensorDefault) != 116 || sensor_i2c_addr != 0x20) {
        return 1;
    }
    puts(AR0330_HEADER_LANGUAGE " header check passed");
    return 0;
}

// SPDX-License-Identifier: MIT
#include <cstring>

#include "ar0330/ar0330.h"
#include "exposure/ae.h"
#include "state/state.h"
#include "tuning/awb.h"

extern "C" {

// Fills the function tables through which the host calls into this driver, one each for the ISP,
// the AE and the AWB. The ISP and AE tables are zeroed before their slots are assigned, so a slot
// without a handler reads as null. The pointers are used unchecked and must be valid; the result
// is 0 in each case.
std::int32_t cmos_init_sensor_exp_function(SensorExpFunction *pstSensorExpFunc) {
    std::memset(pstSensorExpFunc, 0, sizeof *pstSensorExpFunc);
    pstSensorExpFunc->pfn_sensor_init = sensor_init;
    pstSensorExpFunc->pfn_sensor_exit = sensor_exit;
    pstSensorExpFunc->pfn_sensor_global_init = sensor_global_init;
    pstSensorExpFunc->pfn_cmos_set_image_mode = cmos_set_image_mode;
    pstSensorExpFunc->pfn_cmos_set_wdr_mode = cmos_set_wdr_mode;
    pstSensorExpFunc->pfn_cmos_get_isp_default = cmos_get_isp_default;
    pstSensorExpFunc->pfn_cmos_get_isp_black_level = cmos_get_isp_black_level;
    pstSensorExpFunc->pfn_cmos_get_sns_regs_info = cmos_get_sns_regs_info;
    pstSensorExpFunc->pfn_cmos_set_pixel_detect = cmos_set_pixel_detect;
    return 0;
}

// The clearing covers the size of AeExpFunction as this driver is built with it, so the caller's
// table must be at least that large.
std::int32_t cmos_init_ae_exp_function(AeExpFunction *pstAeExpFunc) {
    // Slots 7 and 9 stay empty.
    std::memset(pstAeExpFunc, 0, sizeof *pstAeExpFunc);
    pstAeExpFunc->pfn_cmos_get_ae_default = cmos_get_ae_default;
    pstAeExpFunc->pfn_cmos_set_fps = cmos_set_fps;
    pstAeExpFunc->pfn_cmos_set_frame_lines = cmos_set_frame_lines;
    pstAeExpFunc->pfn_cmos_update_int_time = cmos_update_int_time;
    pstAeExpFunc->pfn_cmos_update_gains = cmos_update_gains;
    pstAeExpFunc->pfn_cmos_calc_again = cmos_calc_again;
    pstAeExpFunc->pfn_cmos_get_int_time_max = cmos_get_int_time_max;
    return 0;
}

// The host may hand over a larger table: only the one slot is written.
std::int32_t cmos_init_awb_exp_function(AwbExpFunction *pstAwbExpFunc) {
    pstAwbExpFunc->pfn_cmos_get_awb_default = cmos_get_awb_default;
    return 0;
}

}  // extern "C"

// SPDX-License-Identifier: MIT
#include <cstdio>
#if __cplusplus >= 201103L
#include <type_traits>
#endif

#include "ar0330/ar0330.h"

// Built once for each C++ version; the build names the version it asked for.
#if __cplusplus != AR0330_EXPECT_CPLUSPLUS
#error "not compiled as the C++ version this check stands for"
#endif

#if __cplusplus >= 201103L
// Checks at compile time, from C++11 on, that tables shared by host and driver keep a C layout,
// and at run time that the filled sensor table holds the driver's own callback. Main returns 1 on
// a mismatch.
static_assert(std::is_standard_layout<SnsRegsInfo>::value &&
                  std::is_trivially_copyable<SnsRegsInfo>::value,
              "SnsRegsInfo is copied as bytes");
static_assert(std::is_standard_layout<IspCmosDefault>::value, "IspCmosDefault has a C layout");
static_assert(std::is_standard_layout<AeSensorDefault>::value, "AeSensorDefault has a C layout");
#endif

int main() {
    // Value-initialised, so a slot the filler left alone would compare as null.
    SensorExpFunction sensor = SensorExpFunction();
    cmos_init_sensor_exp_function(&sensor);
    if (sensor.pfn_cmos_get_sns_regs_info != cmos_get_sns_regs_info) {
        return 1;
    }
    std::puts(AR0330_HEADER_LANGUAGE " header check passed");
    return 0;
}

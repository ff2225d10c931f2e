// SPDX-License-Identifier: MIT
#include <cstdio>
#include <type_traits>

#include "ar0330/ar0330.h"

// Standard layout keeps the members laid out as C lays them, and trivial copying is what makes
// memcpy of the struct defined.
static_assert(std::is_standard_layout_v<SnsRegsInfo> && std::is_trivially_copyable_v<SnsRegsInfo>);
static_assert(std::is_standard_layout_v<IspCmosDefault>);
static_assert(std::is_standard_layout_v<AeSensorDefault>);

int main() {
    SensorExpFunction sensor{};
    cmos_init_sensor_exp_function(&sensor);
    // The table starts zeroed, so equality shows that the init call stored this pointer.
    if (sensor.pfn_cmos_get_sns_regs_info != cmos_get_sns_regs_info) {
        return 1;
    }
    std::puts("C++ header check passed");
    return 0;
}

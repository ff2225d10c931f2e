// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>

#include <cstdint>

#include "ar0330/ar0330.h"

namespace {

// Hands the sensor's callback tables to the host's ISP, then its AE, then its AWB, and withdraws
// them in the same order. Each table is filled by its cmos_init function just before it is
// registered. The first non-zero status ends either sequence and becomes its return value, so the
// later steps do not run.
constexpr std::int32_t kDev = 0;
constexpr char kAeLibName[] = "nolu_ae_lib";
constexpr char kAwbLibName[] = "nolu_awb_lib";

template <std::size_t N>
void NameLib(LibDesc &desc, const char (&name)[N]) {
    // N counts the terminating zero, so a name that passes this check is also terminated inside
    // acName: "nolu_ae_lib" copies 12 bytes.
    static_assert(N <= sizeof desc.acName, "library name longer than the descriptor");
    desc.s32Index = 0;
    std::memcpy(desc.acName, name, N);
}

// A non-zero host status is reported once and passed back unchanged.
bool Failed(std::int32_t status, const char *message) {
    if (status != 0) {
        std::puts(message);
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

// The tables and the descriptor live in this frame only: the host copies
// what it keeps before each registration call returns.
std::int32_t sensor_register_callback(void) {
    SensorExpFunction sensorExpFunc;
    cmos_init_sensor_exp_function(&sensorExpFunc);
    std::int32_t status = NOLU_MPI_ISP_SensorRegCallBack(kDev, AR0330_SENSOR_ID, &sensorExpFunc);
    if (Failed(status, "sensor register callback function failed!")) {
        return status;
    }

    LibDesc lib{};
    NameLib(lib, kAeLibName);
    AeExpFunction aeExpFunc;
    cmos_init_ae_exp_function(&aeExpFunc);
    status = NOLU_MPI_AE_SensorRegCallBack(kDev, &lib, AR0330_SENSOR_ID, &aeExpFunc);
    if (Failed(status, "sensor register callback function to ae lib failed!")) {
        return status;
    }

    // The descriptor is reused without clearing: the 13 bytes of this name cover the 12 of the AE
    // name, so nothing of the old one remains.
    NameLib(lib, kAwbLibName);
    AwbExpFunction awbExpFunc;
    cmos_init_awb_exp_function(&awbExpFunc);
    status = NOLU_MPI_AWB_SensorRegCallBack(kDev, &lib, AR0330_SENSOR_ID, &awbExpFunc);
    if (Failed(status, "sensor register callback function to awb lib failed!")) {
        return status;
    }
    return 0;
}

std::int32_t sensor_unregister_callback(void) {
    std::int32_t status = NOLU_MPI_ISP_SensorUnRegCallBack(kDev, AR0330_SENSOR_ID);
    if (Failed(status, "sensor unregister callback function failed!")) {
        return status;
    }

    LibDesc lib{};
    // Withdrawal needs the name only, with no function table, so it must be the same name used at
    // registration.
    NameLib(lib, kAeLibName);
    status = NOLU_MPI_AE_SensorUnRegCallBack(kDev, &lib, AR0330_SENSOR_ID);
    if (Failed(status, "sensor unregister callback function to ae lib failed!")) {
        return status;
    }

    NameLib(lib, kAwbLibName);
    status = NOLU_MPI_AWB_SensorUnRegCallBack(kDev, &lib, AR0330_SENSOR_ID);
    if (Failed(status, "sensor unregister callback function to awb lib failed!")) {
        return status;
    }
    return 0;
}

}  // extern "C"

// SPDX-License-Identifier: MIT
#include "sim_host.h"

#include "ar0330/host.h"

namespace ar0330::sim {

// Provides the registration functions the driver calls and forwards them to one Host shared by the
// process. Each function logs its call first, then takes the status set for that function, and
// touches the held tables only when the status is 0. Registering copies a table in and
// unregistering drops it, so a status set beforehand decides whether the host can call the driver
// back later.
const char *HostCallName(HostCall call) {
    switch (call) {
        case HostCall::kIspReg:
            return "NOLU_MPI_ISP_SensorRegCallBack";
        case HostCall::kAeReg:
            return "NOLU_MPI_AE_SensorRegCallBack";
        case HostCall::kAwbReg:
            return "NOLU_MPI_AWB_SensorRegCallBack";
        case HostCall::kIspUnreg:
            return "NOLU_MPI_ISP_SensorUnRegCallBack";
        case HostCall::kAeUnreg:
            return "NOLU_MPI_AE_SensorUnRegCallBack";
        case HostCall::kAwbUnreg:
            return "NOLU_MPI_AWB_SensorUnRegCallBack";
    }
    // The switch has no default, so this answers only a value cast from outside the enumerators.
    return "?";
}

// A FrameCycle attached to this host must not call the driver again until both tables are
// registered anew, because it dereferences these optionals on each call.
void Host::Reset() {
    log_.clear();
    for (auto &status : status_) {
        status = 0;
    }
    sensor_.reset();
    ae_.reset();
    awb_.reset();
    wdrMode_ = WDR_MODE_NONE;
}

void Host::SetStatus(HostCall call, std::int32_t status) {
    // The enumerator is the array index, so kHostCallCount has to grow with the enum.
    status_[static_cast<int>(call)] = status;
}

std::int32_t Host::Record(HostCall call, std::int32_t dev, std::int32_t sensorId,
                          const LibDesc *lib) {
    // hasLib tells a null descriptor from one filled with zeros, since the copy is zero in both
    // cases.
    HostRecord record{call, dev, sensorId, lib != nullptr, LibDesc{}};
    if (lib != nullptr) {
        record.lib = *lib;
    }
    // Logged whatever the status, so refused calls show up in the log as well.
    log_.push_back(record);
    return status_[static_cast<int>(call)];
}

Host &host() {
    // Built on the first call, so code running during static initialisation also gets a
    // constructed host.
    static Host instance;
    return instance;
}

}  // namespace ar0330::sim

using ar0330::sim::host;
using ar0330::sim::HostCall;

extern "C" {

std::int32_t NOLU_MPI_ISP_SensorRegCallBack(std::int32_t s32Dev, std::int32_t s32SensorId,
                                            SensorExpFunction *pstSensorExpFunc) {
    // This function has no library descriptor; the null makes the record say so.
    const std::int32_t status = host().Record(HostCall::kIspReg, s32Dev, s32SensorId, nullptr);
    // A null table with status 0 is still answered with success, and a table held earlier stays.
    if (status == 0 && pstSensorExpFunc != nullptr) {
        host().Hold(*pstSensorExpFunc);
    }
    return status;
}

std::int32_t NOLU_MPI_AE_SensorRegCallBack(std::int32_t s32Dev, LibDesc *pstAeLib,
                                           std::int32_t s32SensorId, AeExpFunction *pstAeExpFunc) {
    const std::int32_t status = host().Record(HostCall::kAeReg, s32Dev, s32SensorId, pstAeLib);
    if (status == 0 && pstAeExpFunc != nullptr) {
        // A repeated registration replaces the table held before.
        host().Hold(*pstAeExpFunc);
    }
    return status;
}

std::int32_t NOLU_MPI_AWB_SensorRegCallBack(std::int32_t s32Dev, LibDesc *pstAwbLib,
                                            std::int32_t s32SensorId,
                                            AwbExpFunction *pstAwbExpFunc) {
    const std::int32_t status = host().Record(HostCall::kAwbReg, s32Dev, s32SensorId, pstAwbLib);
    if (status == 0 && pstAwbExpFunc != nullptr) {
        host().Hold(*pstAwbExpFunc);
    }
    return status;
}

// The device and sensor numbers reach only the log: one sensor table is held for the whole host,
// and it is dropped whichever numbers are passed.
std::int32_t NOLU_MPI_ISP_SensorUnRegCallBack(std::int32_t s32Dev, std::int32_t s32SensorId) {
    const std::int32_t status = host().Record(HostCall::kIspUnreg, s32Dev, s32SensorId, nullptr);
    if (status == 0) {
        host().DropSensor();
    }
    return status;
}

std::int32_t NOLU_MPI_AE_SensorUnRegCallBack(std::int32_t s32Dev, LibDesc *pstAeLib,
                                             std::int32_t s32SensorId) {
    const std::int32_t status = host().Record(HostCall::kAeUnreg, s32Dev, s32SensorId, pstAeLib);
    // A refused unregistration keeps the table, so the host can still call the driver.
    if (status == 0) {
        host().DropAe();
    }
    return status;
}

std::int32_t NOLU_MPI_AWB_SensorUnRegCallBack(std::int32_t s32Dev, LibDesc *pstAwbLib,
                                              std::int32_t s32SensorId) {
    const std::int32_t status = host().Record(HostCall::kAwbUnreg, s32Dev, s32SensorId, pstAwbLib);
    if (status == 0) {
        // The ISP and AE tables are untouched, so the three can be unregistered in any order.
        host().DropAwb();
    }
    return status;
}

}  // extern "C"

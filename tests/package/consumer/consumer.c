/* SPDX-License-Identifier: MIT
 *
 * A camera application's smallest use of the installed driver. It stands in
 * for the ISP host's six registration functions itself, registers the driver,
 * fetches the black level through the sensor table it was handed and
 * withdraws the registration again.
 */
#include <stdio.h>
#include <string.h>

#include "ar0330/ar0330.h"

/* Static storage starts zeroed, so the function pointers stay NULL until the ISP registration
   below copies a table in; main's NULL test relies on that. */
static SensorExpFunction sensor_table;
/* Counts registrations and withdrawals together and is never reset. */
static int host_calls;

/* The count rises before the ID is compared, so a call with a wrong ID is counted too, though it
   is answered with -1. */
static int32_t host_answer(int32_t s32SensorId) {
    ++host_calls;
    return s32SensorId == AR0330_SENSOR_ID ? 0 : -1;
}

int32_t NOLU_MPI_ISP_SensorRegCallBack(int32_t s32Dev, int32_t s32SensorId,
                                       SensorExpFunction *pstSensorExpFunc) {
    (void)s32Dev;
    /* Copied by value, so main can call through the table after this callback has returned,
       without keeping the driver's pointer. */
    memcpy(&sensor_table, pstSensorExpFunc, sizeof sensor_table);
    return host_answer(s32SensorId);
}

int32_t NOLU_MPI_AE_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId,
                                      AeExpFunction *pstAeExpFunc) {
    (void)s32Dev, (void)pstAeLib, (void)pstAeExpFunc;
    return host_answer(s32SensorId);
}

int32_t NOLU_MPI_AWB_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId,
                                       AwbExpFunction *pstAwbExpFunc) {
    (void)s32Dev, (void)pstAwbLib, (void)pstAwbExpFunc;
    return host_answer(s32SensorId);
}

int32_t NOLU_MPI_ISP_SensorUnRegCallBack(int32_t s32Dev, int32_t s32SensorId) {
    (void)s32Dev;
    return host_answer(s32SensorId);
}

int32_t NOLU_MPI_AE_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId) {
    (void)s32Dev, (void)pstAeLib;
    return host_answer(s32SensorId);
}

int32_t NOLU_MPI_AWB_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId) {
    (void)s32Dev, (void)pstAwbLib;
    return host_answer(s32SensorId);
}

int main(void) {
    IspBlackLevel black;
    /* The operands run left to right: the driver registers first, and only then are the count and
       the copied table looked at. */
    if (sensor_register_callback() != 0 || host_calls != 3 ||
        sensor_table.pfn_cmos_get_isp_black_level == NULL) {
        puts("registration failed");
        return 1;
    }
    /* black starts uninitialised and is read only after this call has returned 0. */
    if (sensor_table.pfn_cmos_get_isp_black_level(&black) != 0) {
        puts("no black level");
        return 1;
    }
    /* The count carries on from the 3 registrations, so three withdrawals bring it to 6; two would
       leave 5 and fail. */
    if (sensor_unregister_callback() != 0 || host_calls != 6) {
        puts("unregistration failed");
        return 1;
    }
    printf("consumer: registered, black level %u, unregistered\n",
           (unsigned)black.au16BlackValue[0]);
    return 0;
}

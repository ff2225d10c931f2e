/* SPDX-License-Identifier: MIT
 *
 * The ISP host's registration functions. The driver calls them and does not
 * define them: the dynamic loader resolves them from the host library present
 * in the process. Each returns 0 on success and any other value on failure.
 * A registration function copies the table and the descriptor before it
 * returns; the driver keeps neither.
 */
#ifndef AR0330_HOST_H
#define AR0330_HOST_H

#include <stdint.h>

#include "ar0330/types.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t NOLU_MPI_ISP_SensorRegCallBack(int32_t s32Dev, int32_t s32SensorId,
                                       SensorExpFunction *pstSensorExpFunc);
int32_t NOLU_MPI_AE_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId,
                                      AeExpFunction *pstAeExpFunc);
int32_t NOLU_MPI_AWB_SensorRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId,
                                       AwbExpFunction *pstAwbExpFunc);

int32_t NOLU_MPI_ISP_SensorUnRegCallBack(int32_t s32Dev, int32_t s32SensorId);
int32_t NOLU_MPI_AE_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAeLib, int32_t s32SensorId);
int32_t NOLU_MPI_AWB_SensorUnRegCallBack(int32_t s32Dev, LibDesc *pstAwbLib, int32_t s32SensorId);

#ifdef __cplusplus
}
#endif

#endif /* AR0330_HOST_H */

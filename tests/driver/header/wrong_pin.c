/* SPDX-License-Identifier: MIT */
/* A layout pin that does not hold must stop the build in every version. */
#include "ar0330/types.h"

AR0330_PIN_SIZE(LibDesc, 25);

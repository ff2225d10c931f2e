// SPDX-License-Identifier: MIT
// Names of the driver's image and WDR modes as the simulator shows them.
#pragma once

#include <cstdint>

namespace ar0330::simcli {

const char *ImageModeName(unsigned mode);
const char *WdrModeName(std::uint32_t mode);
bool IsWdr(std::uint32_t mode);

}  // namespace ar0330::simcli

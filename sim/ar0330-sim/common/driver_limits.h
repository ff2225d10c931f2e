// SPDX-License-Identifier: MIT
// The requests the driver takes, named once for the simulator's range checks
// and its help: the driver itself refuses any other through
// cmos_set_image_mode.
#pragma once

namespace ar0330::simcli {

// Frame rates, for --fps, --min-fps and a script header's frame rate.
inline constexpr float kLowestFps = 1.0f;
inline constexpr float kHighestFps = 30.0f;
#define AR0330_SIM_LOWEST_FPS "1"
#define AR0330_SIM_HIGHEST_FPS "30"
#define AR0330_SIM_FPS_RANGE AR0330_SIM_LOWEST_FPS " to " AR0330_SIM_HIGHEST_FPS
// The significant digits a frame rate may be given with: as many as its float
// holds whole.
inline constexpr int kFpsDigits = 6;
// The largest pictures, for the help and the error line of --size.
#define AR0330_SIM_LARGEST_SIZE "2048x1536"
#define AR0330_SIM_WIDEST_SIZE "2304x1296"

}  // namespace ar0330::simcli

// Bus services the start-up sequences share with register scripts.
#pragma once

#include <cstdint>

namespace ar0330::bus {

// Blocks the calling thread for the given milliseconds with one nanosleep;
// the sleep's result is not examined.
void PauseMs(std::uint16_t milliseconds);

}  // namespace ar0330::bus

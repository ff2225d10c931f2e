// SPDX-License-Identifier: MIT
// The ISP host's own path to the sensor: it writes the flagged entries of the
// register sync table over /dev/i2c-0 with the geometry each entry carries.
#pragma once

#include <cstdint>
#include <string>

#include "ar0330/types.h"

namespace ar0330::sim {

class HostBus {
  public:
    HostBus() = default;
    HostBus(const HostBus &) = delete;
    HostBus &operator=(const HostBus &) = delete;
    ~HostBus();

    bool Open(std::string &error);
    int fd() const { return fd_; }
    // One register write as the entry describes it; false when the bus refused it.
    bool Write(const SnsRegEntry &entry);

  private:
    int fd_ = -1;
};

}  // namespace ar0330::sim

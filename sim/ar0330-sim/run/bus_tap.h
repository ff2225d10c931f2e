// SPDX-License-Identifier: MIT
// What a camera session put on the sensor's bus, in order, for its dump:
// the bus's steps (the pauses, and the writes that reached the sensor) and
// where the host began each exposure.
#pragma once

#include <cstddef>
#include <vector>

#include "sim_bus.h"

namespace ar0330::simcli {

class BusTap {
  public:
    // Takes the step of an operation of the bus log as it happens.
    void Observe(const sim::Operation &op) {
        if (op.hasStep && (op.step.pause || op.step.applied)) {
            steps_.push_back(op.step);
        }
    }
    // The host is about to write what falls due before its next exposure.
    void Exposure() { exposures_.push_back(steps_.size()); }

    const std::vector<sim::BusStep> &Steps() const { return steps_; }
    // The position in Steps() at which each exposure began, in order.
    const std::vector<std::size_t> &Exposures() const { return exposures_; }

  private:
    std::vector<sim::BusStep> steps_;
    std::vector<std::size_t> exposures_;
};

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Fault injection and the operation log: which operations an armed fault
// takes, and the record of every operation in order.
#pragma once

#include <mutex>

#include "platform.h"

namespace ar0330::sim {

// Sets an operation's result, with its errno when negative.
void Fill(Operation &op, long result, int error);

// True when an armed fault takes the operation: its result is then set.
// Every matching fault counts the operation.
bool Injected(Platform &p, Operation &op);

void Arm(Platform &p, const Fault &fault);

// Records the operation, then hands it to the observer outside the lock and
// returns its result with errno set.
long Finish(std::unique_lock<std::mutex> &lock, Platform &p, const Operation &op);

}  // namespace ar0330::sim

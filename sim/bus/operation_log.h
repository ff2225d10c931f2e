// SPDX-License-Identifier: MIT
// Fault injection and the operation log: which operations an armed fault
// takes, and the record of every operation in order.
#pragma once

#include <mutex>
#include <optional>

#include "platform.h"

namespace ar0330::sim {

// Sets an operation's result, with its errno when negative.
void Fill(Operation &op, long result, int error);

// True when an armed fault takes the operation: its result is then set.
// Every matching fault counts the operation.
bool Injected(Platform &p, Operation &op);

void Arm(Platform &p, const Fault &fault);

// One call of a program on the bus, under way: the platform locked and the
// operation of the call begun, of its kind and on its descriptor (-1: none).
// A read has no kind: it is answered, never recorded.
struct Call {
    explicit Call(std::optional<Op> kind, int fd = -1) : p(platform()), lock(p.mutex) {
        op.op = kind.value_or(Op::kOpen);
        op.fd = fd;
    }
    // Records the operation, then hands it to the observer outside the lock
    // and returns its result with errno set.
    long Finish();
    // Returns the result, errno set, without recording it (reads).
    long Answer();

    Platform &p;
    std::unique_lock<std::mutex> lock;
    Operation op;
};

}  // namespace ar0330::sim

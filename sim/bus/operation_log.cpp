// SPDX-License-Identifier: MIT
#include "operation_log.h"

#include <cerrno>
#include <utility>

namespace ar0330::sim {
namespace {

bool Matches(const Fault &fault, const Operation &op) {
    if (fault.anyOp) {
        return true;
    }
    if (fault.op != op.op) {
        return false;
    }
    // The request number matters only for ioctls.
    return op.op != Op::kIoctl || fault.anyRequest || fault.request == op.request;
}

}  // namespace

void Fill(Operation &op, long result, int error) {
    op.result = result;
    op.error = result < 0 ? error : 0;
}

bool Injected(Platform &p, Operation &op) {
    const Fault *decision = nullptr;
    // The loop runs on after a decision so that later faults still count the operation. Only the
    // fault that decides uses up one of its failures.
    for (ArmedFault &armed : p.faults) {
        if (!Matches(armed.fault, op)) {
            continue;
        }
        // This is judged before `seen` grows: with skip = 2 the first two matches see 0 and 1 and
        // pass, and the third sees 2 and fires.
        const bool fires =
            armed.seen >= armed.fault.skip &&
            (armed.fault.count == Fault::kForever || armed.failed < armed.fault.count);
        ++armed.seen;
        if (fires && decision == nullptr) {
            ++armed.failed;
            decision = &armed.fault;
        }
    }
    if (decision == nullptr) {
        return false;
    }
    Fill(op, decision->result, decision->error);
    op.injected = true;
    return true;
}

void Arm(Platform &p, const Fault &fault) {
    p.faults.push_back({fault, 0, 0});
}

long Call::Finish() {
    p.log.push_back(op);
    // The copy lets the observer run unlocked, so it may call Bus itself, even to replace the
    // observer.
    std::function<void(const Operation &)> observer = p.observer;
    lock.unlock();
    if (observer) {
        observer(op);
    }
    return Answer();
}

long Call::Answer() {
    // Finish has already unlocked, and unlocking twice would throw.
    if (lock.owns_lock()) {
        lock.unlock();
    }
    if (op.result < 0) {
        // Set last, so nothing the observer did can overwrite it.
        errno = op.error;
    }
    return op.result;
}

const char *OpName(Op op) {
    switch (op) {
        case Op::kOpen:
            return "open";
        case Op::kIoctl:
            return "ioctl";
        case Op::kWrite:
            return "write";
        case Op::kClose:
            return "close";
        case Op::kPause:
            return "pause";
    }
    return "?";
}

}  // namespace ar0330::sim

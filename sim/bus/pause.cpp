// SPDX-License-Identifier: MIT
// The platform's clock: every nanosleep of the process is a pause, recorded,
// that sleeps for real only when asked to.
#include <cerrno>
#include <utility>

#include "hooks.h"
#include "next.h"
#include "operation_log.h"
#include "platform.h"

namespace ar0330::sim::hooks {

int Nanosleep(Entry entry, bool valid, std::int64_t seconds, std::int64_t nanoseconds,
              const void *request, void *remaining) {
    Call call(Op::kPause);
    Operation &op = call.op;
    const auto perSecond = static_cast<std::int64_t>(kNsPerSecond);
    const bool reads = valid && seconds >= 0 && nanoseconds >= 0 && nanoseconds < perSecond;
    if (reads) {
        op.hasStep = true;
        op.step.pause = true;
        op.step.pauseNs = static_cast<std::uint64_t>(seconds) * kNsPerSecond +
                          static_cast<std::uint64_t>(nanoseconds);
    }
    if (!Injected(call.p, op)) {
        if (!reads) {
            Fill(op, -1, valid ? EINVAL : EFAULT);
        } else {
            call.p.pausedNs += seconds * perSecond + nanoseconds;
            if (call.p.realSleep) {
                // Sleep without holding the lock; the pause is logged after it.
                call.lock.unlock();
                const int slept = next::Nanosleep(entry, request, remaining);
                const int error = errno;
                call.lock.lock();
                Fill(op, slept, error);
            } else {
                Fill(op, 0, 0);
            }
        }
    }
    return static_cast<int>(call.Finish());
}

}  // namespace ar0330::sim::hooks

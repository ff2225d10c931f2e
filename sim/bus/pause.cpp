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
namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

}  // namespace

int Nanosleep(Entry entry, bool valid, std::int64_t seconds, std::int64_t nanoseconds,
              const void *request, void *remaining) {
    Platform &p = platform();
    std::unique_lock<std::mutex> lock(p.mutex);
    Operation op;
    op.op = Op::kPause;
    op.seconds = seconds;
    op.nanoseconds = nanoseconds;
    op.hasStep = true;
    op.step.pause = true;
    op.step.pauseNs = static_cast<std::uint64_t>(seconds) * kNsPerSecond +
                      static_cast<std::uint64_t>(nanoseconds);
    if (!Injected(p, op)) {
        if (!valid) {
            Fill(op, -1, EFAULT);
        } else if (seconds < 0 || nanoseconds < 0 || nanoseconds >= kNsPerSecond) {
            Fill(op, -1, EINVAL);
        } else {
            p.pausedNs += seconds * kNsPerSecond + nanoseconds;
            if (p.realSleep) {
                // Sleep without holding the lock; the pause is logged after it.
                lock.unlock();
                const int slept = next::Nanosleep(entry, request, remaining);
                const int error = errno;
                lock.lock();
                Fill(op, slept, error);
            } else {
                Fill(op, 0, 0);
            }
        }
    }
    return static_cast<int>(Finish(lock, p, op));
}

}  // namespace ar0330::sim::hooks

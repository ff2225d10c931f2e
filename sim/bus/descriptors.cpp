// SPDX-License-Identifier: MIT
// The descriptors of /dev/i2c-0: handed out by open, each with its own
// settings, and closed for real. Their bus commands, writes and reads go to
// the platform's protocol or to i2c-dev, as the descriptor was set up.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "hooks.h"
#include "i2c_dev.h"
#include "next.h"
#include "operation_log.h"
#include "platform.h"
#include "platform_protocol.h"

namespace ar0330::sim {
namespace {

// Answers open, ioctl, read, write and close for the simulated bus and passes calls on anything
// else to next::. Open backs the bus with a real descriptor on /dev/null, so that its number is
// the process's own, and lists it in p.descriptors; the other hooks look the number up there under
// the lock. gOpenCount spares them the lock while no bus descriptor is open. Each recorded call
// fills one Operation, from an armed fault or from the work done, and Finish gives the answer to
// return.
bool IsBusPath(const char *path) {
    return path != nullptr &&
           (std::strcmp(path, kBusPath) == 0 || std::strcmp(path, kBusPathAlias) == 0);
}

Descriptor *Find(Platform &p, int fd) {
    for (Descriptor &d : p.descriptors) {
        if (d.fd == fd) {
            return &d;
        }
    }
    return nullptr;
}

// Moves a fresh descriptor to 0, setting the program's descriptor 0 aside.
int MoveToZero(int fd, Descriptor &d) {
    if (fd == 0) {
        return fd;
    }
    // The 3 keeps the copy clear of the standard streams. If 0 was not open this gives -1, and
    // Close then has nothing to put back.
    d.setAside = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (dup2(fd, 0) < 0) {
        return fd;
    }
    // Goes to next:: since the lock is held and the hook would wait for it forever.
    next::Close(fd);
    return 0;
}

// Whether the platform can be opened now: the environment describes one and
// its state file reads. Says why not.
bool Ready(Platform &p, Operation &op) {
    if (!p.setupError.empty()) {
        Say(p, p.setupError);
        Fill(op, -1, p.setupErrno);
        return false;
    }
    if (!BeginTransfer(p, false) || !EndTransfer(p, false)) {
        Fill(op, -1, EIO);
        return false;
    }
    return true;
}

// Serves a call on one of the bus's descriptors, `serve(call, descriptor)`
// answering it; false, touching nothing, when `fd` is none of them and the
// call passes through.
template <typename Serve>
bool OnBusDescriptor(std::optional<Op> kind, int fd, long &answer, Serve serve) {
    if (gOpenCount.load(std::memory_order_acquire) == 0) {
        return false;
    }
    Call call(kind, fd);
    Descriptor *d = Find(call.p, fd);
    if (d == nullptr) {
        return false;
    }
    answer = serve(call, *d);
    return true;
}

}  // namespace

namespace hooks {

bool OpenNeedsMode(int flags) {
    // On Linux O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared; a plain
    // O_DIRECTORY open must not count.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int Open(Entry entry, const char *path, int flags, unsigned int mode) {
    if (!IsBusPath(path)) {
        return next::Open(entry, path, flags, mode);
    }
    Call call(Op::kOpen);
    Platform &p = call.p;
    Operation &op = call.op;
    op.path = path;
    op.flags = flags;
    if (!Injected(p, op)) {
        if (p.deviceMissing) {
            Fill(op, -1, ENOENT);
        } else if (Ready(p, op)) {
            int fd = next::Open(Entry::kOpen, "/dev/null", O_RDWR | (flags & O_CLOEXEC), 0);
            if (fd < 0) {
                Fill(op, -1, errno);
            } else {
                Descriptor d;
                if (p.descriptorZero) {
                    p.descriptorZero = false;
                    fd = MoveToZero(fd, d);
                }
                d.fd = fd;
                d.accessMode = flags & O_ACCMODE;
                p.descriptors.push_back(d);
                gOpenCount.fetch_add(1, std::memory_order_release);
                op.fd = fd;
                Fill(op, fd, 0);
                SayIfStateIsLost(p);
            }
        }
    }
    return static_cast<int>(call.Finish());
}

int Ioctl(Entry entry, int fd, unsigned long request, void *argument) {
    long answer = 0;
    const bool served = OnBusDescriptor(Op::kIoctl, fd, answer, [&](Call &call, Descriptor &d) {
        Operation &op = call.op;
        op.request = request;
        op.argument = reinterpret_cast<std::uintptr_t>(argument);
        const bool injected = Injected(call.p, op);
        if (!injected || op.result >= 0) {
            const long injectedAnswer = op.result;
            if (!WidthCommand(d, request, op.argument, op) &&
                !I2cDevIoctl(call.p, d, request, argument, op)) {
                Fill(op, -1, ENOTTY);
            }
            if (injected) {
                Fill(op, injectedAnswer, 0);
            }
        }
        return call.Finish();
    });
    return served ? static_cast<int>(answer) : next::Ioctl(entry, fd, request, argument);
}

long Read(Entry entry, int fd, void *buffer, std::size_t length, std::size_t bufferSize) {
    long answer = 0;
    // Reads are answered, not recorded: the log is the driver's traffic, and
    // the driver never reads.
    if (OnBusDescriptor(std::nullopt, fd, answer, [&](Call &call, const Descriptor &d) {
            if (length > bufferSize) {
                std::abort();  // the fortified read's buffer overflow
            }
            if (d.accessMode == O_WRONLY) {
                Fill(call.op, -1, EBADF);
            } else if (buffer == nullptr) {
                Fill(call.op, -1, EFAULT);
            } else {
                I2cDevRead(call.p, d, static_cast<std::uint8_t *>(buffer), length, call.op);
            }
            return call.Answer();
        })) {
        return answer;
    }
    if (entry == Entry::kReadChk) {
        return next::ReadChk(fd, buffer, length, bufferSize);
    }
    return next::Read(fd, buffer, length);
}

long Write(int fd, const void *buffer, std::size_t length) {
    long answer = 0;
    const bool served = OnBusDescriptor(Op::kWrite, fd, answer, [&](Call &call, Descriptor &d) {
        Operation &op = call.op;
        const auto *bytes = static_cast<const std::uint8_t *>(buffer);
        if (bytes != nullptr) {
            op.bytes.assign(bytes, bytes + length);
        }
        if (!Injected(call.p, op)) {
            if (d.accessMode == O_RDONLY) {
                Fill(op, -1, EBADF);
            } else if (bytes == nullptr) {
                Fill(op, -1, EFAULT);
            } else if (d.platformFrames) {
                FrameWrite(call.p, d, bytes, length, op);
            } else {
                I2cDevWrite(call.p, d, bytes, length, op);
            }
        }
        return call.Finish();
    });
    return served ? answer : next::Write(fd, buffer, length);
}

int Close(int fd) {
    long answer = 0;
    const bool served = OnBusDescriptor(Op::kClose, fd, answer, [&](Call &call, Descriptor &d) {
        Platform &p = call.p;
        const int setAside = d.setAside;
        // The descriptor is gone whatever close answers.
        p.descriptors.erase(std::remove_if(p.descriptors.begin(), p.descriptors.end(),
                                           [fd](const Descriptor &e) { return e.fd == fd; }),
                            p.descriptors.end());
        gOpenCount.fetch_sub(1, std::memory_order_release);
        const int closed = next::Close(fd);
        const int error = errno;
        if (setAside >= 0) {
            dup2(setAside, fd);
            next::Close(setAside);
        }
        if (!Injected(p, call.op)) {
            Fill(call.op, closed, error);
        }
        return call.Finish();
    });
    return served ? static_cast<int>(answer) : next::Close(fd);
}

}  // namespace hooks
}  // namespace ar0330::sim

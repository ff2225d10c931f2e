// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary being written, for the signal handler: a fixed buffer, so
// that the handler touches no allocated memory.
char gTemporary[PATH_MAX + 16];
volatile sig_atomic_t gTemporaryExists = 0;

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (gTemporaryExists) {
        unlink(gTemporary);
        gTemporaryExists = 0;
    }
    // The handler was installed to run once: the signal, blocked while it
    // runs, is delivered again with its default action on return.
    raise(signal);
}

// Holds the cleanup handlers for as long as a temporary exists. A signal the
// caller ignores stays ignored.
class TemporaryGuard {
  public:
    TemporaryGuard() {
        sigemptyset(&set_);
        for (int s : kCleanupSignals) {
            sigaddset(&set_, s);
        }
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            struct sigaction action {};
            action.sa_handler = RemoveTemporaryAndDie;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(kCleanupSignals[i], nullptr, &old_[i]);
            if (old_[i].sa_handler != SIG_IGN) {
                sigaction(kCleanupSignals[i], &action, nullptr);
            }
        }
    }
    ~TemporaryGuard() {
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            sigaction(kCleanupSignals[i], &old_[i], nullptr);
        }
    }
    TemporaryGuard(const TemporaryGuard &) = delete;
    TemporaryGuard &operator=(const TemporaryGuard &) = delete;

    // Runs f with the cleanup signals held off, so that the handler never
    // sees the temporary half made or half renamed.
    template <typename F>
    auto Atomically(F f) {
        sigset_t old;
        sigprocmask(SIG_BLOCK, &set_, &old);
        auto result = f();
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return result;
    }

  private:
    static constexpr std::size_t kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
    sigset_t set_;
    struct sigaction old_[kSignalCount];
};

// errno of the first failure, or 0.
int WriteAll(int fd, const std::string &text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno != EINTR) {
                return errno;
            }
        } else {
            done += static_cast<std::size_t>(wrote);
        }
    }
    return 0;
}

// The descriptor a path names when it is one of the program's own: "-",
// /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N; -1 otherwise.
int OwnDescriptor(const std::string &path) {
    if (path == "-" || path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) == 0 && path.size() > length) {
            char *end = nullptr;
            const long fd = std::strtol(path.c_str() + length, &end, 10);
            if (*end == '\0' && fd >= 0 && fd <= INT_MAX) {
                return static_cast<int>(fd);
            }
        }
    }
    return -1;
}

// Follows symlinks to the path that is finally written; errno or 0.
int Resolve(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
        if (length < 0) {
            return errno;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        const std::size_t slash = target.rfind('/');
        target = next[0] == '/' || slash == std::string::npos ? next
                                                              : target.substr(0, slash + 1) + next;
    }
    return ELOOP;
}

int WriteInPlace(const std::string &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int code = WriteAll(fd, text);
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    return code;
}

// Creates the temporary beside `path` that gTemporary then names: its
// descriptor, or -1 with errno set. A short name of its own in the same
// folder, whatever the length of the output's name.
int CreateTemporary(TemporaryGuard &guard, const std::string &path) {
    static constexpr char kName[] = ".ar0330-sim.XXXXXX";
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (folder.size() + sizeof kName > PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::snprintf(gTemporary, sizeof gTemporary, "%s%s", folder.c_str(), kName);
    return guard.Atomically([] {
        const int made = mkostemp(gTemporary, O_CLOEXEC);
        gTemporaryExists = made >= 0;
        return made;
    });
}

// A new file or a regular one: replaced whole through a temporary beside it.
int Replace(const std::string &path, const struct stat *old, const std::string &text) {
    TemporaryGuard guard;
    const int fd = CreateTemporary(guard, path);
    if (fd < 0) {
        return errno;
    }
    mode_t mode = 0;
    if (old != nullptr) {
        mode = old->st_mode & 07777;
        // Only root can give the file away; anyone else's copy becomes theirs.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            mode &= 0777;
        }
    } else {
        // mkstemp makes the file private; give it the mode a plain create would.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int code = fchmod(fd, mode) == 0 ? 0 : errno;
    if (code == 0) {
        code = WriteAll(fd, text);
    }
    if (code == 0 && fsync(fd) != 0) {
        code = errno;
    }
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    return guard.Atomically([&] {
        if (code == 0 && rename(gTemporary, path.c_str()) != 0) {
            code = errno;
        }
        if (code != 0) {
            unlink(gTemporary);
        }
        gTemporaryExists = 0;
        return code;
    });
}

// Whether the temporary a replacement needs can be made beside `path`: made
// and removed at once; errno or 0.
int CanReplace(const std::string &path) {
    TemporaryGuard guard;
    const int fd = CreateTemporary(guard, path);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return guard.Atomically([] {
        unlink(gTemporary);
        gTemporaryExists = 0;
        return 0;
    });
}

// Whether a device or the like can be opened for writing, without waiting or
// writing. A FIFO is only checked for permission: opening its writing end and
// closing it again would end a reader's input.
int CanWriteInPlace(const std::string &path, const struct stat &info) {
    if (S_ISFIFO(info.st_mode)) {
        return access(path.c_str(), W_OK) == 0 ? 0 : errno;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

// Whether one of the program's own descriptors is open for writing; errno or 0.
int CanWriteDescriptor(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return errno;
    }
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

// Where an output goes: one of the program's own descriptors, a regular file
// or a new path replaced whole, or anything else written in place.
struct Destination {
    enum class Kind { kOwnDescriptor, kReplaced, kInPlace } kind = Kind::kReplaced;
    int fd = -1;         // kOwnDescriptor
    std::string target;  // the path, its links followed
    bool exists = false;
    struct stat info {};  // when it exists
};

// errno of what stops `path` being placed, or 0.
int Place(const std::string &path, Destination &d) {
    d.fd = OwnDescriptor(path);
    if (d.fd >= 0) {
        d.kind = Destination::Kind::kOwnDescriptor;
        return 0;
    }
    if (const int code = Resolve(path, d.target); code != 0) {
        return code;
    }
    if (stat(d.target.c_str(), &d.info) != 0) {
        d.kind = Destination::Kind::kReplaced;
        return errno == ENOENT ? 0 : errno;
    }
    d.exists = true;
    d.kind = S_ISREG(d.info.st_mode) ? Destination::Kind::kReplaced : Destination::Kind::kInPlace;
    return 0;
}

// errno of what would stop Write, or 0.
int Check(const std::string &path) {
    Destination d;
    if (const int code = Place(path, d); code != 0) {
        return code;
    }
    switch (d.kind) {
        case Destination::Kind::kOwnDescriptor:
            return CanWriteDescriptor(d.fd);
        case Destination::Kind::kReplaced:
            return CanReplace(d.target);
        case Destination::Kind::kInPlace:
            break;
    }
    return CanWriteInPlace(d.target, d.info);
}

std::string CannotWrite(const std::string &path, int code) {
    return "cannot write " + sim::QuotedName(path) + ": " + std::strerror(code);
}

// errno of the first failure, or 0.
int Write(const std::string &path, const std::string &text) {
    Destination d;
    if (const int code = Place(path, d); code != 0) {
        return code;
    }
    switch (d.kind) {
        case Destination::Kind::kOwnDescriptor:
            return WriteAll(d.fd, text);
        case Destination::Kind::kReplaced:
            return Replace(d.target, d.exists ? &d.info : nullptr, text);
        case Destination::Kind::kInPlace:
            break;
    }
    return WriteInPlace(d.target, text);
}

}  // namespace

bool WriteFileWhole(const std::string &path, const std::string &text, std::string &error) {
    // Whatever the program printed comes before what goes to its own streams.
    std::fflush(nullptr);
    if (const int code = Write(path, text); code != 0) {
        error = CannotWrite(path, code);
        return false;
    }
    return true;
}

bool CheckOutputs(const std::vector<std::string> &paths, std::string &error) {
    for (const std::string &path : paths) {
        if (const int code = Check(path); code != 0) {
            error = CannotWrite(path, code);
            return false;
        }
    }
    return true;
}

}  // namespace ar0330::simcli

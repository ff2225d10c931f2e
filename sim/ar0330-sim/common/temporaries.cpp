// SPDX-License-Identifier: MIT
#include "temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ar0330::simcli {
namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(sizeof kCleanupSignals / sizeof kCleanupSignals[0] == 3);

constexpr char kPrefix[] = ".ar0330-sim.";
constexpr int kAttempts = 8;  // names tried where a sweep takes the new one

// The temporaries that exist, for the signal handler: fixed buffers, so that
// the handler touches no allocated memory.
char gNames[Temporaries::kSlots][PATH_MAX + 32];
volatile sig_atomic_t gExists[Temporaries::kSlots];

extern "C" void RemoveTemporariesAndDie(int signal) {
    for (std::size_t i = 0; i < Temporaries::kSlots; ++i) {
        if (gExists[i]) {
            unlink(gNames[i]);
            gExists[i] = 0;
        }
    }
    // The handler was installed to run once: the signal, blocked while it
    // runs, is delivered again with its default action on return.
    raise(signal);
}

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Whether a name is a temporary's: the prefix, the writer's pid, a dot and
// the six characters mkstemp chose.
bool IsTemporaryName(const char *name) {
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) {
        return false;
    }
    const char *cursor = name + sizeof kPrefix - 1;
    const char *digits = cursor;
    while (std::isdigit(static_cast<unsigned char>(*cursor)) && cursor - digits < 10) {
        ++cursor;
    }
    if (cursor == digits || *cursor++ != '.') {
        return false;
    }
    std::size_t unique = 0;
    while (std::isalnum(static_cast<unsigned char>(cursor[unique]))) {
        ++unique;
    }
    return unique == 6 && cursor[unique] == '\0';
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Temporaries::Temporaries() {
    std::fill(std::begin(lock_), std::end(lock_), -1);
    sigemptyset(&set_);
    for (int s : kCleanupSignals) {
        sigaddset(&set_, s);
    }
    for (std::size_t i = 0; i < kSignals; ++i) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(kCleanupSignals[i], nullptr, &old_[i]);
        // A signal the caller ignores stays ignored.
        if (old_[i].sa_handler != SIG_IGN) {
            sigaction(kCleanupSignals[i], &action, nullptr);
        }
    }
}

Temporaries::~Temporaries() {
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (mine_[i]) {
            Remove(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < kSignals; ++i) {
        sigaction(kCleanupSignals[i], &old_[i], nullptr);
    }
}

template <typename F>
auto Temporaries::Held(F f) {
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set_, &old);
    auto result = f();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return result;
}

int Temporaries::Create(const std::string &path, int &fd) {
    const std::string folder = FolderOf(path);
    return Held([&] {
        std::size_t i = 0;
        while (i < kSlots && gExists[i]) {
            ++i;
        }
        if (i == kSlots) {
            errno = EMFILE;
            return -1;
        }
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const int length = std::snprintf(gNames[i], sizeof gNames[i], "%s%s%ld.XXXXXX",
                                             folder.c_str(), kPrefix, static_cast<long>(getpid()));
            if (length < 0 || length >= PATH_MAX) {
                errno = ENAMETOOLONG;
                return -1;
            }
            const int made = mkostemp(gNames[i], O_CLOEXEC);
            if (made < 0) {
                return -1;
            }
            // Locked while this process lives: the kernel lets go when it
            // dies, however it dies, and that is what a sweep looks for. One
            // that found it unlocked before the lock was taken removed it. A
            // file system without locks fails both: nothing is swept there.
            int locked = 0;
            do {
                locked = flock(made, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            struct stat info {};
            if (fstat(made, &info) == 0 && info.st_nlink == 0) {
                close(made);
                continue;
            }
            fd = fcntl(made, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                const int code = errno;
                unlink(gNames[i]);
                close(made);
                errno = code;
                return -1;
            }
            lock_[i] = made;
            gExists[i] = 1;
            mine_[i] = true;
            return static_cast<int>(i);
        }
        errno = EEXIST;
        return -1;
    });
}

const char *Temporaries::Name(int slot) const {
    return gNames[slot];
}

void Temporaries::Remove(int slot) {
    Held([this, slot] {
        if (gExists[slot]) {
            unlink(gNames[slot]);
            gExists[slot] = 0;
        }
        Release(slot);
        return 0;
    });
}

void Temporaries::Release(int slot) {
    if (lock_[slot] >= 0) {
        close(lock_[slot]);
        lock_[slot] = -1;
    }
    mine_[slot] = false;
}

int Temporaries::Commit(const int *slots, const std::string *paths, std::size_t count,
                        std::size_t &done) {
    return Held([&] {
        for (done = 0; done < count; ++done) {
            const std::size_t i = done;
            if (rename(gNames[slots[i]], paths[i].c_str()) != 0) {
                return errno;
            }
            gExists[slots[i]] = 0;
            Release(slots[i]);
        }
        return 0;
    });
}

void Temporaries::Sweep(const std::string &path) {
    const std::string folder = FolderOf(path);
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = dir < 0 ? nullptr : fdopendir(dir);
    if (entries == nullptr) {
        if (dir >= 0) {
            close(dir);
        }
        return;  // the run goes on; what is left is removed another time
    }
    while (const dirent *entry = readdir(entries)) {
        struct stat named {
        }, opened{};
        if (!IsTemporaryName(entry->d_name) ||
            fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode)) {
            continue;
        }
        const int fd =
            openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A lock that can be had is one no living writer holds. The name is
        // checked again under it: it must still be the file that was locked.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
            fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, opened)) {
            unlinkat(dir, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(entries);
}

}  // namespace ar0330::simcli

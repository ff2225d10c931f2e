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
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <regex>
#include <type_traits>

namespace ar0330::simcli {
namespace {

// The signals that end a run, SIGPIPE and SIGXFSZ those of a standard output
// whose reader went or whose file reached the limit on file size.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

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

}  // namespace

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

Temporaries::Held::Held() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) {
        sigaddset(&set, s);
    }
    sigprocmask(SIG_BLOCK, &set, &old_);
}

Temporaries::Held::~Held() {
    sigprocmask(SIG_SETMASK, &old_, nullptr);
}

Temporaries::Temporaries() {
    static_assert(std::size(kCleanupSignals) == std::extent_v<decltype(old_)>);
    std::fill(std::begin(lock_), std::end(lock_), -1);
    for (std::size_t i = 0; i < std::size(old_); ++i) {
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
        if (lock_[i] >= 0) {
            Remove(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < std::size(old_); ++i) {
        sigaction(kCleanupSignals[i], &old_[i], nullptr);
    }
}

int Temporaries::Create(const std::string &path, int &fd) {
    const std::string folder = FolderOf(path);
    const Held held;
    const auto *free = std::find(std::begin(gExists), std::end(gExists), 0);
    if (free == std::end(gExists)) {
        errno = EMFILE;
        return -1;
    }
    const auto i = static_cast<int>(free - std::begin(gExists));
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
        // Locked while this process lives: the kernel lets go when it dies,
        // however it dies, and that is what a sweep looks for. One that found
        // it unlocked before the lock was taken removed it. A file system
        // without locks fails both: nothing is swept there.
        while (flock(made, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info {};
        if (fstat(made, &info) == 0 && info.st_nlink == 0) {
            close(made);
            continue;
        }
        lock_[i] = made;
        gExists[i] = 1;
        fd = fcntl(made, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            const int code = errno;
            Remove(i);
            errno = code;
            return -1;
        }
        return i;
    }
    errno = EEXIST;
    return -1;
}

void Temporaries::Remove(int slot) {
    const Held held;
    if (gExists[slot]) {
        unlink(gNames[slot]);
    }
    gExists[slot] = 0;
    close(lock_[slot]);
    lock_[slot] = -1;
}

int Temporaries::Rename(int slot, const std::string &path) {
    const Held held;
    if (rename(gNames[slot], path.c_str()) != 0) {
        return errno;
    }
    gExists[slot] = 0;
    Remove(slot);
    return 0;
}

void Temporaries::Sweep(const std::string &path) {
    // The prefix, the writer's pid, a dot and the six characters mkstemp chose.
    static const std::regex kName(R"(\.ar0330-sim\.[0-9]{1,10}\.[A-Za-z0-9]{6})");
    DIR *entries = opendir(FolderOf(path).c_str());
    if (entries == nullptr) {
        return;  // the run goes on; what is left is removed another time
    }
    const int dir = dirfd(entries);
    while (const dirent *entry = readdir(entries)) {
        struct stat named {
        }, opened{};
        if (!std::regex_match(entry->d_name, kName) ||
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
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            unlinkat(dir, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(entries);
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "temporaries.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ar0330::simcli {
namespace {

// The signals that end a run, SIGPIPE and SIGXFSZ those of a standard output
// whose reader went or whose file reached the limit on file size.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
static_assert(sizeof kCleanupSignals / sizeof kCleanupSignals[0] == 5);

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

Temporaries::Temporaries() {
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
    static constexpr char kName[] = ".ar0330-sim.XXXXXX";
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (folder.size() + sizeof kName > PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return Held([&] {
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (!gExists[i]) {
                std::snprintf(gNames[i], sizeof gNames[i], "%s%s", folder.c_str(), kName);
                fd = mkostemp(gNames[i], O_CLOEXEC);
                if (fd < 0) {
                    return -1;
                }
                gExists[i] = 1;
                mine_[i] = true;
                return static_cast<int>(i);
            }
        }
        errno = EMFILE;
        return -1;
    });
}

const char *Temporaries::Name(int slot) const {
    return gNames[slot];
}

void Temporaries::Remove(int slot) {
    Held([slot] {
        if (gExists[slot]) {
            unlink(gNames[slot]);
            gExists[slot] = 0;
        }
        return 0;
    });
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
        }
        return 0;
    });
}

}  // namespace ar0330::simcli

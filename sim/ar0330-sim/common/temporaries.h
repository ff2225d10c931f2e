// SPDX-License-Identifier: MIT
// The temporaries a run's outputs are prepared in: each a short unique name
// (".ar0330-sim.PID.XXXXXX", PID the writer's) in its output's folder,
// whatever the length of the output's own name. Every one that exists is
// removed on every way out, a SIGINT, SIGTERM or SIGHUP included: while a
// Temporaries lives, those signals remove them all and then end the program
// as they would have. What SIGKILL or a crash leaves, the next run that
// writes into the folder removes: each temporary is flock()ed by its writer
// for as long as the writer lives, so one whose lock is free is a dead
// writer's, whatever became of its pid.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace ar0330::simcli {

class Temporaries {
  public:
    // The most a run prepares at once.
    static constexpr std::size_t kSlots = 16;

    Temporaries();
    // Removes those it made and did not commit, and gives the signals back.
    ~Temporaries();
    Temporaries(const Temporaries &) = delete;
    Temporaries &operator=(const Temporaries &) = delete;

    // Creates a temporary beside `path`: its slot, with its descriptor in
    // fd; -1 with errno set when it cannot be made.
    int Create(const std::string &path, int &fd);
    // Removes from the folder of `path` the temporaries of writers no longer
    // alive: regular files of the temporaries' names whose lock is free.
    static void Sweep(const std::string &path);
    const char *Name(int slot) const;
    void Remove(int slot);
    // Renames the temporaries over their paths, in order, with the cleanup
    // signals held off, so that a signal comes before the first or after the
    // last. Stops at the first that fails: errno, or 0; `done` counts those
    // renamed.
    int Commit(const int *slots, const std::string *paths, std::size_t count, std::size_t &done);

  private:
    template <typename F>
    auto Held(F f);
    // Lets a slot go: its lock and its ownership.
    void Release(int slot);

    static constexpr std::size_t kSignals = 3;
    bool mine_[kSlots] = {};  // the slots this one created
    int lock_[kSlots];        // the descriptor that holds each one's lock, or -1
    sigset_t set_;
    struct sigaction old_[kSignals];
};

}  // namespace ar0330::simcli

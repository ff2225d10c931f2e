// SPDX-License-Identifier: MIT
// The temporaries a run's outputs are prepared in: each a short unique name
// (".ar0330-sim.PID.XXXXXX", PID the writer's) in its output's folder,
// whatever the length of the output's own name. Every one that exists is
// removed on every way out, a SIGINT, SIGTERM, SIGHUP, SIGPIPE or SIGXFSZ
// included: while a Temporaries lives, those signals remove them all and then
// end the program as they would have. What SIGKILL or a crash leaves, the next
// run that writes into the folder removes: each temporary is flock()ed by its
// writer for as long as the writer lives, so one whose lock is free is a dead
// writer's, whatever became of its pid.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace ar0330::simcli {

// The folder of a path with its last slash, "./" for a name in the current
// folder.
std::string FolderOf(const std::string &path);

class Temporaries {
  public:
    // The most a run prepares at once.
    static constexpr std::size_t kSlots = 16;

    // The cleanup signals held off while one lives: a signal comes before or
    // after what it covers.
    class Held {
      public:
        Held();
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

      private:
        sigset_t old_;
    };

    Temporaries();
    // Removes those it made and did not rename, and gives the signals back.
    ~Temporaries();
    Temporaries(const Temporaries &) = delete;
    Temporaries &operator=(const Temporaries &) = delete;

    // Creates a temporary beside `path`: its slot, with its descriptor in
    // fd; -1 with errno set when it cannot be made.
    int Create(const std::string &path, int &fd);
    // Removes from the folder of `path` the temporaries of writers no longer
    // alive: regular files of the temporaries' name whose lock is free.
    static void Sweep(const std::string &path);
    void Remove(int slot);
    // Renames the temporary over `path`: errno, or 0.
    int Rename(int slot, const std::string &path);

  private:
    int lock_[kSlots];  // the descriptor that holds each one's lock, or -1
    struct sigaction old_[5];
};

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
// Output files, written where the user pointed and the way the user expects:
//   "-", /dev/stdout, /dev/stderr, /dev/fd/N   the program's own descriptor, in place
//   a new path or a regular file               a temporary beside it (temporaries.h),
//                                              then renamed over it; an existing file
//                                              keeps its mode
//   a symlink                                  followed: its target is what is written
//   a device, a FIFO                           opened and written in place
// A run's outputs are one set: each is prepared in turn, and the set is
// committed at the end of the run, or not at all.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "temporaries.h"

namespace ar0330::simcli {

// The descriptor a path names when it is one of the program's own: "-",
// /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N; -1 otherwise.
int OwnDescriptor(const std::string &path);

// Where a path leads: `fd`, one of the program's own descriptors, or
// `target`, the path with its symlinks followed (the path itself where they
// cannot be); `info` the status of the file reached, where one `exists`.
struct Destination {
    int fd = -1;
    std::string target;
    bool exists = false;
    struct stat info {};
};
// errno of a link that cannot be followed or a status that cannot be had
// other than for a path not made yet, or 0.
int Locate(const std::string &path, Destination &d);

// Before a run: whether each output can be written as OutputFiles will write
// it. A path to be replaced needs its temporary to be creatable beside it
// (made and removed again); a device must open for writing without blocking;
// a FIFO is only checked for permission, since opening it would wake its
// reader; the program's own descriptors must be open for writing. On the
// first that cannot, sets error to "cannot write 'PATH': reason" (the path's
// control characters escaped, quoted_name.h) and returns false, having
// written nothing.
bool CheckOutputs(const std::vector<std::string> &paths, std::string &error);

class OutputFiles {
  public:
    // A file to be replaced is written to its temporary now, in full and
    // synced; anything written in place is held until the commit. False, with
    // error set as CheckOutputs sets it, when that fails: the run then fails,
    // and its files keep their old content.
    bool Prepare(const std::string &path, std::string text, std::string &error);
    // Writes what goes in place (standard output first among them, after
    // whatever the program printed before), then renames every temporary over
    // its file with the cleanup signals held off. A failure in place leaves
    // every replaced file as it was; a rename that fails (the folder gone,
    // the disk taken away) leaves those before it new and the rest old.
    bool Commit(std::string &error);

  private:
    struct Prepared {
        std::string path;  // as the user named it
        Destination to;
        int slot = -1;     // the temporary of a replaced file
        std::string text;  // what goes in place
    };
    Temporaries temporaries_;
    std::vector<Prepared> prepared_;
};

}  // namespace ar0330::simcli

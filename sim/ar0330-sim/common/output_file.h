// SPDX-License-Identifier: MIT
// Output files, written where the user pointed and the way the user expects:
//   "-", /dev/stdout, /dev/stderr, /dev/fd/N   the program's own descriptor, in place
//   a new path or a regular file               a unique temporary of a short name
//                                              (".ar0330-sim.XXXXXX") in its folder,
//                                              created exclusively, then renamed over
//                                              it; an existing file keeps its mode
//   a symlink                                  followed: its target is what is written
//   a device, a FIFO                           opened and written in place
// The temporary is removed on every way out, a SIGINT, SIGTERM or SIGHUP included.
#pragma once

#include <string>
#include <vector>

namespace ar0330::simcli {

// On failure sets error to "cannot write 'PATH': reason", the path's control
// characters escaped (quoted_name.h); a regular file of
// that name keeps its old content and no temporary is left beside it.
bool WriteFileWhole(const std::string &path, const std::string &text, std::string &error);

// Before a run: whether each output can be written as WriteFileWhole will
// write it. A path to be replaced needs its temporary to be creatable beside
// it (made and removed again); a device must open for writing without
// blocking; a FIFO is only checked for permission, since opening it would
// wake its reader; the program's own descriptors must be open for writing.
// On the first that cannot, sets error as WriteFileWhole would and returns
// false, having written nothing.
bool CheckOutputs(const std::vector<std::string> &paths, std::string &error);

}  // namespace ar0330::simcli

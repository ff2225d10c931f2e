// SPDX-License-Identifier: MIT
// Whether two names of a run reach one file: by device and inode where the
// file exists (a hard link, a symlink, "..", a symlinked folder, "-" and
// /dev/stdout alike), by the path with its links and its folder resolved
// where it does not exist yet.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace ar0330::simcli {

// One file a run names: `what` says which ("--csv", "the script file").
struct NamedFile {
    std::string what;
    std::string path;  // "-": standard output for an output, input for an input
};

// The files among `files` that the command line named (a path), in order.
std::vector<NamedFile> Named(std::initializer_list<NamedFile> files);

// False, with one line naming both, when two outputs reach one file (the
// null device aside, which keeps nothing) or an output reaches a regular
// file the run reads.
bool DistinctFiles(const std::vector<NamedFile> &outputs, const std::vector<NamedFile> &inputs,
                   std::string &error);

// False, with one line naming it, when an input reaches what the program's
// standard output or standard error writes to (a pipe, a FIFO, a file):
// reading it would wait for the run's own text, or read it back. A terminal
// or the null device, which give nothing written back, may be both.
bool NotOwnOutput(const std::vector<NamedFile> &inputs, std::string &error);

}  // namespace ar0330::simcli

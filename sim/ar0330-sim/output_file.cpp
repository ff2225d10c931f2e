// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ar0330::simcli {

// Builds the text under a unique name made from the path plus a random suffix, so both names share
// a directory and the final rename replaces the target in one step. The first error code is kept
// in code; once it is set, the remaining writes and the rename are skipped, while the descriptor
// is still closed and the temporary name removed.
bool WriteFileWhole(const std::string &path, const std::string &text, std::string &error) {
    auto fail = [&](int code) {
        error = "cannot write '" + path + "': " + std::strerror(code);
        return false;
    };
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return fail(errno);
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value goes back at once.
    umask(mask);
    int code = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (std::size_t done = 0; code == 0 && done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno != EINTR) {
                code = errno;
            }
        } else {
            // A write may take fewer bytes than asked; the loop resumes after the last one taken.
            done += static_cast<std::size_t>(wrote);
        }
    }
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && std::rename(name.data(), path.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        unlink(name.data());
        return fail(code);
    }
    return true;
}

}  // namespace ar0330::simcli

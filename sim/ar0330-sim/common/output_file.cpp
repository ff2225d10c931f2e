// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "decimal.h"
#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

namespace fs = std::filesystem;

// errno of the first failure, or 0.
int WriteAll(int fd, const std::string &text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno != EINTR) {
            return errno;
        }
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    return 0;
}

// `code`, or where that is 0, the errno of a close of fd that failed.
int Close(int fd, int code) {
    return close(fd) != 0 && code == 0 ? errno : code;
}

int ResolveLinks(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) {
            return 0;
        }
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            return ec.value();
        }
        target = (fs::path(target).parent_path() / next).string();
    }
    return ELOOP;
}

std::string CannotWrite(const std::string &path, int code) {
    return "cannot write " + sim::QuotedName(path) + ": " + std::strerror(code);
}

// A regular file or a new path is replaced whole; anything else is written
// in place.
bool Replaced(const Destination &d) {
    return d.fd < 0 && (!d.exists || S_ISREG(d.info.st_mode));
}

// errno of what would stop an output being written to `d`, or 0.
int CanWrite(const Destination &d) {
    if (d.fd >= 0) {
        const int flags = fcntl(d.fd, F_GETFL);
        return flags < 0 ? errno : (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
    }
    int fd = -1;
    if (Replaced(d)) {
        // An unnamed file where the file system makes them: a run killed
        // here leaves nothing beside the dead runs' temporaries, which only
        // a commit sweeps. Elsewhere a temporary, removed again as
        // `temporaries` goes.
        fd = open(FolderOf(d.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            Temporaries temporaries;
            if (temporaries.Create(d.target, fd) < 0) {
                return errno;
            }
        }
    } else if (S_ISFIFO(d.info.st_mode)) {
        // Opening a FIFO's writing end and closing it again would end a
        // reader's input.
        return access(d.target.c_str(), W_OK) == 0 ? 0 : errno;
    } else {
        fd = open(d.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
    }
    close(fd);
    return 0;
}

// The new content written whole to a temporary beside the file, synced, with
// the old file's mode and owner; the temporary's slot in `slot`. The
// temporaries dead runs left there go first. errno or 0; on failure no
// temporary is left.
int WriteTemporary(Temporaries &temporaries, const Destination &d, const std::string &text,
                   int &slot) {
    Temporaries::Sweep(d.target);
    int fd = -1;
    slot = temporaries.Create(d.target, fd);
    if (slot < 0) {
        return errno;
    }
    mode_t mode = 0;
    if (d.exists) {
        mode = d.info.st_mode & 07777;
        // Only root can give the file away; anyone else's copy becomes theirs.
        if (fchown(fd, d.info.st_uid, d.info.st_gid) != 0) {
            mode &= 0777;
        }
    } else {
        // mkstemp makes the file private; give it the mode a plain create would.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int code = fchmod(fd, mode) == 0 ? WriteAll(fd, text) : errno;
    if (code == 0 && fsync(fd) != 0) {
        code = errno;
    }
    code = Close(fd, code);
    if (code != 0) {
        temporaries.Remove(slot);
        slot = -1;
    }
    return code;
}

int WriteInPlace(const std::string &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : Close(fd, WriteAll(fd, text));
}

}  // namespace

int OwnDescriptor(const std::string &path) {
    if (path == "-" || path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    // The kernel names a descriptor's entry in plain digits, without a
    // leading zero: "/dev/fd/+1" or "/dev/fd/01" is no descriptor but a
    // missing file.
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string_view name = std::string_view(path).substr(
            path.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : path.size());
        int fd = -1;
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos &&
            (name.size() == 1 || name[0] != '0') && sim::ReadWhole(name, 0, INT_MAX, fd)) {
            return fd;
        }
    }
    return -1;
}

int Locate(const std::string &path, Destination &d) {
    d.fd = OwnDescriptor(path);
    if (d.fd >= 0) {
        d.exists = fstat(d.fd, &d.info) == 0;
        return 0;
    }
    int code = ResolveLinks(path, d.target);
    if (code != 0) {
        d.target = path;
    }
    d.exists = stat(d.target.c_str(), &d.info) == 0;
    return code == 0 && !d.exists && errno != ENOENT ? errno : code;
}

bool CheckOutputs(const std::vector<std::string> &paths, std::string &error) {
    for (const std::string &path : paths) {
        Destination d;
        int code = Locate(path, d);
        code = code != 0 ? code : CanWrite(d);
        if (code != 0) {
            error = CannotWrite(path, code);
            return false;
        }
    }
    return true;
}

bool OutputFiles::Prepare(const std::string &path, std::string text, std::string &error) {
    Prepared p;
    p.path = path;
    int code = Locate(path, p.to);
    if (code == 0 && Replaced(p.to)) {
        code = WriteTemporary(temporaries_, p.to, text, p.slot);
    } else {
        p.text = std::move(text);
    }
    if (code != 0) {
        error = CannotWrite(path, code);
        return false;
    }
    prepared_.push_back(std::move(p));
    return true;
}

bool OutputFiles::Commit(std::string &error) {
    // Whatever the program printed comes before what goes to its own streams.
    std::fflush(nullptr);
    for (const Prepared &p : prepared_) {
        const int code = p.slot >= 0    ? 0
                         : p.to.fd >= 0 ? WriteAll(p.to.fd, p.text)
                                        : WriteInPlace(p.to.target, p.text);
        if (code != 0) {
            error = CannotWrite(p.path, code);
            return false;
        }
    }
    // A signal comes before the first rename or after the last.
    const Temporaries::Held held;
    for (const Prepared &p : prepared_) {
        if (const int code = p.slot >= 0 ? temporaries_.Rename(p.slot, p.to.target) : 0) {
            error = CannotWrite(p.path, code);
            return false;
        }
    }
    prepared_.clear();
    return true;
}

}  // namespace ar0330::simcli

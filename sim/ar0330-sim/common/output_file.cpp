// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

// errno of the first failure, or 0.
int WriteAll(int fd, const std::string &text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno != EINTR) {
                return errno;
            }
        } else {
            done += static_cast<std::size_t>(wrote);
        }
    }
    return 0;
}

}  // namespace

int OwnDescriptor(const std::string &path) {
    if (path == "-" || path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t length = std::strlen(prefix);
        if (path.compare(0, length, prefix) == 0 && path.size() > length) {
            char *end = nullptr;
            const long fd = std::strtol(path.c_str() + length, &end, 10);
            if (*end == '\0' && fd >= 0 && fd <= INT_MAX) {
                return static_cast<int>(fd);
            }
        }
    }
    return -1;
}

int ResolveLinks(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
        if (length < 0) {
            return errno;
        }
        const std::string next(link, static_cast<std::size_t>(length));
        const std::size_t slash = target.rfind('/');
        target = next[0] == '/' || slash == std::string::npos ? next
                                                              : target.substr(0, slash + 1) + next;
    }
    return ELOOP;
}

std::string CannotWrite(const std::string &path, int code) {
    return "cannot write " + sim::QuotedName(path) + ": " + std::strerror(code);
}

namespace {

int WriteInPlace(const std::string &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int code = WriteAll(fd, text);
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    return code;
}

// A new file or a regular one: its new content written whole to a temporary
// beside it, synced, with the old file's mode and owner; the temporary's slot
// in `slot`. The temporaries dead runs left there go first. errno or 0; on
// failure no temporary is left.
int WriteTemporary(Temporaries &temporaries, const std::string &path, const struct stat *old,
                   const std::string &text, int &slot) {
    Temporaries::Sweep(path);
    int fd = -1;
    slot = temporaries.Create(path, fd);
    if (slot < 0) {
        return errno;
    }
    mode_t mode = 0;
    if (old != nullptr) {
        mode = old->st_mode & 07777;
        // Only root can give the file away; anyone else's copy becomes theirs.
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            mode &= 0777;
        }
    } else {
        // mkstemp makes the file private; give it the mode a plain create would.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int code = fchmod(fd, mode) == 0 ? 0 : errno;
    if (code == 0) {
        code = WriteAll(fd, text);
    }
    if (code == 0 && fsync(fd) != 0) {
        code = errno;
    }
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code != 0) {
        temporaries.Remove(slot);
        slot = -1;
    }
    return code;
}

// Whether the temporary a replacement needs can be made beside `path`: made
// and removed at once; errno or 0.
int CanReplace(const std::string &path) {
    Temporaries temporaries;
    int fd = -1;
    const int slot = temporaries.Create(path, fd);
    if (slot < 0) {
        return errno;
    }
    close(fd);
    temporaries.Remove(slot);
    return 0;
}

// Whether a device or the like can be opened for writing, without waiting or
// writing. A FIFO is only checked for permission: opening its writing end and
// closing it again would end a reader's input.
int CanWriteInPlace(const std::string &path, const struct stat &info) {
    if (S_ISFIFO(info.st_mode)) {
        return access(path.c_str(), W_OK) == 0 ? 0 : errno;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

// Whether one of the program's own descriptors is open for writing; errno or 0.
int CanWriteDescriptor(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return errno;
    }
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

// Where an output goes: one of the program's own descriptors, a regular file
// or a new path replaced whole, or anything else written in place.
struct Destination {
    enum class Kind { kOwnDescriptor, kReplaced, kInPlace } kind = Kind::kReplaced;
    int fd = -1;         // kOwnDescriptor
    std::string target;  // the path, its links followed
    bool exists = false;
    struct stat info {};  // when it exists
};

// errno of what stops `path` being placed, or 0.
int Place(const std::string &path, Destination &d) {
    d.fd = OwnDescriptor(path);
    if (d.fd >= 0) {
        d.kind = Destination::Kind::kOwnDescriptor;
        return 0;
    }
    if (const int code = ResolveLinks(path, d.target); code != 0) {
        return code;
    }
    if (stat(d.target.c_str(), &d.info) != 0) {
        d.kind = Destination::Kind::kReplaced;
        return errno == ENOENT ? 0 : errno;
    }
    d.exists = true;
    d.kind = S_ISREG(d.info.st_mode) ? Destination::Kind::kReplaced : Destination::Kind::kInPlace;
    return 0;
}

// errno of what would stop Write, or 0.
int Check(const std::string &path) {
    Destination d;
    if (const int code = Place(path, d); code != 0) {
        return code;
    }
    switch (d.kind) {
        case Destination::Kind::kOwnDescriptor:
            return CanWriteDescriptor(d.fd);
        case Destination::Kind::kReplaced:
            return CanReplace(d.target);
        case Destination::Kind::kInPlace:
            break;
    }
    return CanWriteInPlace(d.target, d.info);
}

}  // namespace

bool CheckOutputs(const std::vector<std::string> &paths, std::string &error) {
    for (const std::string &path : paths) {
        if (const int code = Check(path); code != 0) {
            error = CannotWrite(path, code);
            return false;
        }
    }
    return true;
}

bool OutputFiles::Prepare(const std::string &path, std::string text, std::string &error) {
    Prepared p;
    p.path = path;
    Destination d;
    int code = Place(path, d);
    if (code == 0) {
        p.target = d.target;
        switch (d.kind) {
            case Destination::Kind::kOwnDescriptor:
                p.fd = d.fd;
                p.text = std::move(text);
                break;
            case Destination::Kind::kReplaced:
                code = WriteTemporary(temporaries_, d.target, d.exists ? &d.info : nullptr, text,
                                      p.slot);
                break;
            case Destination::Kind::kInPlace:
                p.text = std::move(text);
                break;
        }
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
        if (p.slot >= 0) {
            continue;
        }
        const int code = p.fd >= 0 ? WriteAll(p.fd, p.text) : WriteInPlace(p.target, p.text);
        if (code != 0) {
            error = CannotWrite(p.path, code);
            return false;
        }
    }
    std::vector<int> slots;
    std::vector<std::string> targets;
    std::vector<const Prepared *> replaced;
    for (const Prepared &p : prepared_) {
        if (p.slot >= 0) {
            slots.push_back(p.slot);
            targets.push_back(p.target);
            replaced.push_back(&p);
        }
    }
    std::size_t done = 0;
    const int code = temporaries_.Commit(slots.data(), targets.data(), slots.size(), done);
    if (code != 0) {
        error = CannotWrite(replaced[done]->path, code);
        return false;
    }
    prepared_.clear();
    return true;
}

}  // namespace ar0330::simcli

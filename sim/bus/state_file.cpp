// SPDX-License-Identifier: MIT
#include "state_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "decimal.h"
#include "next.h"
#include "quoted_name.h"
#include "register_line.h"

namespace ar0330::sim {
namespace {

using hooks::Entry;

constexpr int kMaxLinks = 40;         // as the kernel follows at most
constexpr int kTemporaryNames = 100;  // tried before a save gives up

// A save's temporary: ".ar0330-state.PID.N.tmp" in the target's folder. Short
// whatever the target's name, so every name a file may have can be saved,
// and it names its writer, so one that died is known.
constexpr char kTemporaryPrefix[] = ".ar0330-state.";
constexpr char kTemporarySuffix[] = ".tmp";

std::string Folder(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names after its symbolic links, which need not exist yet.
bool Resolve(const std::string &path, std::string &target) {
    target = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0) {
            return true;  // not a link, or not there
        }
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(link, static_cast<std::size_t>(length));
        target = to[0] == '/' ? to : Folder(target) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

std::string Reason(const std::string &path) {
    return EscapedName(path) + ": " + std::strerror(errno);
}

std::string TemporaryName(pid_t pid, int attempt) {
    return kTemporaryPrefix + std::to_string(pid) + "." + std::to_string(attempt) +
           kTemporarySuffix;
}

// The writer a temporary's name names, or 0 for any other name: only a name
// that its writer would have made, number for number.
pid_t WriterOf(std::string_view name) {
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    const std::size_t suffix = sizeof kTemporarySuffix - 1;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kTemporaryPrefix) != 0) {
        return 0;
    }
    const std::string_view numbers = name.substr(prefix, name.size() - prefix - suffix);
    const std::size_t dot = numbers.find('.');
    pid_t pid = 0;
    int attempt = 0;
    if (dot == std::string_view::npos ||
        !ReadWhole(numbers.substr(0, dot), pid_t{1}, std::numeric_limits<pid_t>::max(), pid) ||
        !ReadWhole(numbers.substr(dot + 1), 0, kTemporaryNames - 1, attempt) ||
        TemporaryName(pid, attempt) != name) {
        return 0;
    }
    return pid;
}

// Removes from the locked folder the temporaries whose writers are gone: a
// writer killed between creating its temporary and renaming it leaves one.
// The caller holds the folder's lock exclusively, so no save is under way.
void RemoveStaleTemporaries(int folder) {
    const int fd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *entries = fd < 0 ? nullptr : fdopendir(fd);
    if (entries == nullptr) {
        if (fd >= 0) {
            next::Close(fd);
        }
        return;  // the save goes on; what is left is removed another time
    }
    rewinddir(entries);
    while (const dirent *entry = readdir(entries)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer != 0 && writer != getpid() && kill(writer, 0) != 0 && errno == ESRCH) {
            unlinkat(folder, entry->d_name, 0);
        }
    }
    closedir(entries);
}

// Reads the whole of a regular file; a missing one is empty.
bool ReadText(const std::string &path, const std::string &file, std::string &text,
              std::string &error) {
    const int fd = next::Open(Entry::kOpen, file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = Reason(path);
        return false;
    }
    struct stat status {};
    bool good = fstat(fd, &status) == 0;
    if (good && !S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        good = false;
    }
    char chunk[4096];
    long got = 0;
    while (good && (got = next::Read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    good = good && got == 0;
    if (!good) {
        error = errno == EINVAL ? EscapedName(path) + ": not a regular file" : Reason(path);
    }
    next::Close(fd);
    return good;
}

std::string Format(const std::vector<chip::RegisterWrite> &left) {
    std::string text;
    for (const chip::RegisterWrite &reg : left) {
        text += WriteRegisterLine(reg.address, reg.value) + "\n";
    }
    return text;
}

bool WriteAll(int fd, const std::string &text) {
    for (std::size_t done = 0; done < text.size();) {
        const long put = next::Write(fd, text.data() + done, text.size() - done);
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Replaces `file` by `text`: through a temporary file of its own beside it,
// never one that was there before, so a planted link is never followed.
bool Replace(const std::string &file, const std::string &text) {
    struct stat old {};
    const bool existed = stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string folder = Folder(file) + "/";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kTemporaryNames; ++attempt) {
        temporary = folder + TemporaryName(getpid(), attempt);
        fd = next::Open(Entry::kOpen, temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool saved =
        WriteAll(fd, text) && (!existed || fchmod(fd, old.st_mode & 07777) == 0) && fsync(fd) == 0;
    int error = errno;
    if (next::Close(fd) != 0 && saved) {
        saved = false;
        error = errno;
    }
    if (saved && std::rename(temporary.c_str(), file.c_str()) != 0) {
        saved = false;
        error = errno;
    }
    if (!saved) {
        unlink(temporary.c_str());
        errno = error;
    }
    return saved;
}

}  // namespace

bool ParseState(const std::string &path, const std::string &text,
                std::vector<chip::RegisterWrite> &left, std::string &error) {
    left.clear();
    RegisterLines lines(path);
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        bool good = lines.Take(std::string_view(text).substr(begin, end - begin));
        begin = end + 1;
        const RegisterLine &line = lines.Last();
        if (good && line.kind == RegisterLine::Kind::kRegister) {
            if (chip::ReadOnly(line.address)) {
                good = lines.Refuse("a read-only register cannot have been written");
            } else if (!chip::CanBeLeftSet(line.address, line.value)) {
                good = lines.Refuse("the reset bit clears itself, it cannot be left set");
            }
        }
        if (!good) {
            error = lines.Error();
            return false;
        }
    }
    lines.ForEach([&left](std::uint16_t address, std::uint16_t value) {
        left.push_back({address, value});
    });
    return true;
}

StateFile::~StateFile() {
    Unlock();
}

void StateFile::Unlock() {
    if (lock_ >= 0) {
        next::Close(lock_);  // closing releases the flock
        lock_ = -1;
    }
}

bool StateFile::Begin(chip::Chip &chip, bool exclusive, std::string &error) {
    Unlock();
    std::string file;
    if (!Resolve(path_, file)) {
        error = Reason(path_);
        return false;
    }
    // A folder that is not there holds no state: the chip is powered on and
    // the save will say why it cannot be made.
    const std::string folder = Folder(file);
    lock_ = next::Open(Entry::kOpen, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (lock_ < 0 && errno != ENOENT) {
        error = "cannot lock " + Reason(folder);
        return false;
    }
    int locked = 0;
    if (lock_ >= 0) {
        do {
            locked = flock(lock_, exclusive ? LOCK_EX : LOCK_SH);
        } while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        error = "cannot lock " + Reason(folder);
        Unlock();
        return false;
    }
    if (exclusive && lock_ >= 0) {
        RemoveStaleTemporaries(lock_);
    }
    std::string text;
    std::vector<chip::RegisterWrite> left;
    if (!ReadText(path_, file, text, error) || !ParseState(path_, text, left, error)) {
        Unlock();
        return false;
    }
    chip.Restore(left);
    return true;
}

bool StateFile::End(const chip::Chip &chip, bool save, std::string &error) {
    bool saved = true;
    if (save) {
        std::string file;
        saved = Resolve(path_, file) && Replace(file, Format(chip.LeftSet()));
        if (!saved) {
            error = "cannot save " + Reason(path_);
        }
    }
    Unlock();
    return saved;
}

}  // namespace ar0330::sim

// SPDX-License-Identifier: MIT
#include "same_file.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"
#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

struct Identity {
    int fd = -1;          // one of the program's own descriptors
    bool exists = false;  // info holds the file's
    struct stat info {};
    std::string path;  // where it does not exist: absolute, links resolved
};

// The path made absolute with "." and ".." taken out, as the kernel would
// walk it where no link intervenes.
std::string Lexical(const std::string &path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        whole = std::string(getcwd(here, sizeof here) != nullptr ? here : ".") + "/" + whole;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= whole.size();) {
        const std::size_t slash = std::min(whole.find('/', start), whole.size());
        const std::string part = whole.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string &part : parts) {
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

// A path not made yet: its folder resolved (links, "..") and its own name.
std::string Unmade(const std::string &target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) != nullptr) {
        return std::string(resolved) + (resolved[1] == '\0' ? "" : "/") + name;
    }
    return Lexical(target);
}

Identity Identify(const std::string &path, bool input) {
    Identity id;
    id.fd = path == "-" ? (input ? STDIN_FILENO : STDOUT_FILENO) : OwnDescriptor(path);
    if (id.fd >= 0) {
        id.exists = fstat(id.fd, &id.info) == 0;
        return id;
    }
    std::string target;
    if (ResolveLinks(path, target) != 0) {
        target = path;
    }
    id.exists = stat(target.c_str(), &id.info) == 0;
    if (!id.exists) {
        id.path = Unmade(target);
    }
    return id;
}

bool IsNullDevice(const struct stat &info) {
    struct stat null {};
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
}

// Whether two outputs, or an output and an input, reach one file.
bool Same(const Identity &a, const Identity &b, bool bothOutputs) {
    if (bothOutputs && a.fd >= 0 && a.fd == b.fd) {
        return true;
    }
    if (a.exists && b.exists) {
        if (a.info.st_dev != b.info.st_dev || a.info.st_ino != b.info.st_ino) {
            return false;
        }
        // Two outputs mix in anything but the null device; an input is at
        // risk where it is a file that is replaced.
        return bothOutputs ? !IsNullDevice(a.info) : S_ISREG(a.info.st_mode);
    }
    return !a.exists && !b.exists && a.fd < 0 && b.fd < 0 && a.path == b.path;
}

}  // namespace

bool DistinctFiles(const std::vector<NamedFile> &outputs, const std::vector<NamedFile> &inputs,
                   std::string &error) {
    std::vector<Identity> written;
    written.reserve(outputs.size());
    for (const NamedFile &output : outputs) {
        written.push_back(Identify(output.path, false));
    }
    for (std::size_t a = 0; a < outputs.size(); ++a) {
        for (std::size_t b = a + 1; b < outputs.size(); ++b) {
            if (Same(written[a], written[b], true)) {
                error = outputs[a].what + " and " + outputs[b].what +
                        " both write one file: " + sim::QuotedName(outputs[a].path) + " and " +
                        sim::QuotedName(outputs[b].path);
                return false;
            }
        }
    }
    for (const NamedFile &input : inputs) {
        const Identity read = Identify(input.path, true);
        for (std::size_t a = 0; a < outputs.size(); ++a) {
            if (Same(written[a], read, false)) {
                // The program's own streams are named by what they are.
                const bool stream =
                    input.path.rfind("/dev/std", 0) == 0 && input.what.rfind("standard ", 0) == 0;
                error = outputs[a].what + " " + sim::QuotedName(outputs[a].path) +
                        " would overwrite " + input.what +
                        (stream ? std::string() : " " + sim::QuotedName(input.path));
                return false;
            }
        }
    }
    return true;
}

std::vector<NamedFile> Named(std::initializer_list<NamedFile> files) {
    std::vector<NamedFile> named;
    for (const NamedFile &file : files) {
        if (!file.path.empty()) {
            named.push_back(file);
        }
    }
    return named;
}

bool NotOwnOutput(const std::vector<NamedFile> &inputs, std::string &error) {
    for (const NamedFile &input : inputs) {
        const Identity read = Identify(input.path, true);
        // Where both streams are one pipe, the one the input names is said.
        const int first = read.fd == STDERR_FILENO ? STDERR_FILENO : STDOUT_FILENO;
        for (const int fd : {first, STDOUT_FILENO + STDERR_FILENO - first}) {
            struct stat own {};
            if (read.exists && fstat(fd, &own) == 0 && !S_ISCHR(own.st_mode) &&
                own.st_dev == read.info.st_dev && own.st_ino == read.info.st_ino) {
                error = input.what + " " + sim::QuotedName(input.path) + " is the run's own " +
                        (fd == STDOUT_FILENO ? "standard output" : "standard error");
                return false;
            }
        }
    }
    return true;
}

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "same_file.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "output_file.h"
#include "quoted_name.h"

namespace ar0330::simcli {
namespace {

namespace fs = std::filesystem;

// A path not made yet: its folder resolved (links, "..") and its own name;
// where the folder is not there either, the path made absolute with "." and
// ".." taken out, as the kernel would walk it where no link intervenes.
std::string Unmade(const std::string &target) {
    std::error_code ec;
    const fs::path folder = fs::canonical(FolderOf(target), ec);
    if (!ec) {
        // npos + 1: a name without a slash is its own name whole.
        return (folder / target.substr(target.rfind('/') + 1)).string();
    }
    const fs::path whole = fs::absolute(target, ec);
    std::string lexical = (ec ? fs::path("/") / target : whole).lexically_normal().string();
    if (lexical.size() > 1 && lexical.back() == '/') {
        lexical.pop_back();
    }
    return lexical;
}

// Where a name of a run leads, `target` as Unmade says where nothing is
// there yet.
Destination Identify(const std::string &path, bool input) {
    Destination d;
    Locate(input && path == "-" ? "/dev/fd/0" : path, d);
    if (d.fd < 0 && !d.exists) {
        d.target = Unmade(d.target);
    }
    return d;
}

bool IsNullDevice(const struct stat &info) {
    struct stat null {};
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
}

// Whether two outputs, or an output and an input, reach one file.
bool Same(const Destination &a, const Destination &b, bool bothOutputs) {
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
    return !a.exists && !b.exists && a.fd < 0 && b.fd < 0 && a.target == b.target;
}

}  // namespace

bool DistinctFiles(const std::vector<NamedFile> &outputs, const std::vector<NamedFile> &inputs,
                   std::string &error) {
    std::vector<Destination> written;
    std::transform(outputs.begin(), outputs.end(), std::back_inserter(written),
                   [](const NamedFile &output) { return Identify(output.path, false); });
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
        const Destination read = Identify(input.path, true);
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
    std::copy_if(files.begin(), files.end(), std::back_inserter(named),
                 [](const NamedFile &file) { return !file.path.empty(); });
    return named;
}

bool NotOwnOutput(const std::vector<NamedFile> &inputs, std::string &error) {
    for (const NamedFile &input : inputs) {
        const Destination read = Identify(input.path, true);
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

// SPDX-License-Identifier: MIT
// The capture compare and decode read, with the request its header names.
#pragma once

#include <string>
#include <vector>

#include "capture.h"
#include "exit_status.h"
#include "made_for.h"
#include "quoted_name.h"
#include "register_line.h"
#include "request.h"
#include "same_file.h"

namespace ar0330::simcli {

// 0, or the exit status of the one line that refuses the capture: the run
// writes it, it does not read, its header names another request than
// `options`, or it holds no register line (an empty file, a header alone:
// nothing to explain or compare, not a sensor without writes). The parts of
// the request the options do not name come from its header; `assumed` says
// what it is taken for where it has none.
inline int ReadCaptureFile(const std::string &path, Capture &capture, RequestOptions &options,
                           std::string &assumed) {
    std::vector<Comment> comments;
    std::string error;
    bool headerFound = false;
    if (!NotOwnOutput({{"the capture", path}}, error) ||
        !ReadCapture(path, capture, error, &comments) ||
        !TakeCaptureHeader(path, comments, options, error, &headerFound)) {
        return UsageError(error);
    }
    if (capture.empty()) {
        return UsageError((path == "-" ? std::string("standard input") : sim::QuotedName(path)) +
                          ": no register line " + sim::ExpectedRegisterLine());
    }
    assumed = AssumedRequest(path, headerFound, options);
    return kExitOk;
}

}  // namespace ar0330::simcli

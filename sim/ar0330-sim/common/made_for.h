// SPDX-License-Identifier: MIT
// What a bring-up script was made for: the request (size, frame rate, WDR
// mode), the image mode the driver chose for it, the start-up sequence and
// whether the host's first frame follows. The scripts carry it in their
// header and the read-back copies it into the capture, as "# key: value"
// lines, so that compare and decode can take the mode from the capture.
#pragma once

#include <string>
#include <vector>

#include "capture.h"
#include "request.h"

namespace ar0330::simcli {

// The header lines, each "# key: value", for the request and the image mode
// the driver chose for it.
std::string MadeForLines(const Request &request, unsigned imageMode);

// Finds the header lines among a capture's comments and takes from them the
// parts of the request the options do not name. False, with one line, for a
// header line whose value does not read (naming the file and line) or for a
// header that names another request than the options (naming both). The
// image mode is not read back: the driver chooses it. `headerFound`, when
// given, says on success whether the capture had a header.
bool TakeCaptureHeader(const std::string &path, const std::vector<Comment> &comments,
                       RequestOptions &options, std::string &error, bool *headerFound = nullptr);

// Where a capture had no header and the options name no request, what it is
// taken for, in words; empty otherwise.
std::string AssumedRequest(const std::string &path, bool headerFound,
                           const RequestOptions &options);

}  // namespace ar0330::simcli

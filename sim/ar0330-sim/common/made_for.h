// SPDX-License-Identifier: MIT
// What a bring-up script was made for: the request (size, frame rate, WDR
// mode), the image mode the driver chose for it, the start-up sequence and
// whether the host's first frame follows. The scripts carry it in their
// header and the read-back copies it into the capture, as "# key: value"
// lines, so that compare and decode can take the mode from the capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "request.h"

namespace ar0330::simcli {

// The request, and the image mode the driver chose for it.
struct MadeFor : Request {
    unsigned imageMode = 0;
};

// The request, with the image mode the driver chose for it.
MadeFor MadeForOf(const Request &request, unsigned imageMode);

// The header lines, each "# key: value".
std::string MadeForLines(const MadeFor &madeFor);

// Finds the header lines among a capture's comments and sets the fields they
// name; the others keep the values `madeFor` holds. `found` says whether there
// were any; a header line whose value does not read is an error naming the
// file and line. The image mode is not read back: the driver chooses it.
bool ReadMadeFor(const std::string &path, const std::vector<Comment> &comments, MadeFor &madeFor,
                 bool &found, std::string &error);

// Takes the parts of the request the options do not name from a capture's
// header. False, with one line naming both requests, when the options name
// another.
bool TakeMadeFor(const std::string &path, const MadeFor &madeFor, RequestOptions &options,
                 std::string &error);

// Both: the options with the parts of the request a capture's header names.
// False with the reason for a header line that does not read or a request
// other than the options name.
// `headerFound`, when given, says whether the capture had a header.
bool TakeCaptureHeader(const std::string &path, const std::vector<Comment> &comments,
                       RequestOptions &options, std::string &error, bool *headerFound = nullptr);

// Where a capture had no header and the options name no request, what it is
// taken for, in words; empty otherwise.
std::string AssumedRequest(const std::string &path, bool headerFound,
                           const RequestOptions &options);

}  // namespace ar0330::simcli

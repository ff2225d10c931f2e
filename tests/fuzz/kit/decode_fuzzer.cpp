// SPDX-License-Identifier: MIT
// What ar0330-sim decode (and compare) read of a file: its registers and the
// request its header names, taken into the options. A header line that does
// not read, or a request other than the options name, is one line; one that
// reads names a request the driver's options can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "kit_fuzz.h"
#include "made_for.h"
#include "request.h"
#include "sensor/timing.h"

using namespace ar0330::simcli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = ar0330::kitfuzz::AsFile(data, size);
    Capture capture;
    std::vector<Comment> comments;
    std::string error;
    if (!ReadCapture(path, capture, error, &comments)) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        return 0;
    }
    RequestOptions options;
    if (!TakeCaptureHeader(path, comments, options, error)) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        return 0;
    }
    KIT_FUZZ_CHECK(
        options.request.fps >= ar0330::kMinFps && options.request.fps <= ar0330::kMaxFps,
        "a header's frame rate outside the driver's range: " + std::to_string(options.request.fps));
    // Taken twice, the header names the same request.
    RequestOptions again = options;
    KIT_FUZZ_CHECK(TakeCaptureHeader(path, comments, again, error), error);
    KIT_FUZZ_CHECK(again.request == options.request,
                   "the header's request changed when taken again");
    return 0;
}

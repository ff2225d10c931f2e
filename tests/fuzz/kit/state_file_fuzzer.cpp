// SPDX-License-Identifier: MIT
// The simulated bus's state file. A file that reads holds no NUL, lists each
// register once and reads back the same written as the bus writes it; one
// that does not read says why on one line naming its line. Its lines are a
// capture's: the capture reader takes every state file the bus takes, with
// the same registers, and refuses every line the bus refuses for its form,
// in the same words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sstream>

#include "ar0330_chip.h"
#include "capture.h"
#include "kit_fuzz.h"
#include "register_line.h"
#include "state_file.h"

using ar0330::sim::ParseState;
using ar0330::sim::chip::RegisterWrite;

namespace {

// What the capture reader makes of the same text, named alike.
bool AsCapture(const std::string &text, ar0330::simcli::Capture &capture, std::string &error) {
    std::istringstream in(text);
    return ar0330::simcli::ParseCapture("fuzz.state", in, capture, error);
}

// The refusals of the state file's own, beyond the form of its lines.
bool ChipRefusal(const std::string &error) {
    return error.find("read-only register") != std::string::npos ||
           error.find("reset bit") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<RegisterWrite> left;
    std::string error;
    ar0330::simcli::Capture capture;
    std::string captureError;
    const bool asCapture = AsCapture(text, capture, captureError);
    if (!ParseState("fuzz.state", text, left, error)) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        KIT_FUZZ_CHECK(error.rfind("fuzz.state:", 0) == 0, error);
        KIT_FUZZ_CHECK(left.empty(), "a state that did not read is not empty");
        KIT_FUZZ_CHECK(ChipRefusal(error) || (!asCapture && captureError == error),
                       error + " | as a capture: " + (asCapture ? "read" : captureError));
        return 0;
    }
    KIT_FUZZ_CHECK(asCapture, "a state file is no capture: " + captureError);
    KIT_FUZZ_CHECK(capture.size() == left.size(), "the capture reads other registers");
    for (const RegisterWrite &reg : left) {
        const auto at = capture.find(reg.address);
        KIT_FUZZ_CHECK(at != capture.end() && at->second == reg.value,
                       "the capture reads other registers");
    }
    KIT_FUZZ_CHECK(text.find('\0') == std::string::npos, "a NUL was taken");
    std::set<std::uint16_t> listed;
    std::string written;
    for (const RegisterWrite &reg : left) {
        KIT_FUZZ_CHECK(listed.insert(reg.address).second, "a register listed twice");
        written += ar0330::sim::WriteRegisterLine(reg.address, reg.value) + "\n";
    }
    std::vector<RegisterWrite> back;
    KIT_FUZZ_CHECK(ParseState("fuzz.state", written, back, error), error);
    KIT_FUZZ_CHECK(back.size() == left.size(), "written again, the state reads otherwise");
    for (std::size_t i = 0; i < back.size(); ++i) {
        KIT_FUZZ_CHECK(back[i].address == left[i].address && back[i].value == left[i].value,
                       "written again, the state reads otherwise");
    }
    return 0;
}

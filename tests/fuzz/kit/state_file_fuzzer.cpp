// SPDX-License-Identifier: MIT
// The simulated bus's state file. A file that reads holds no NUL, lists each
// register once and reads back the same written as the bus writes it; one
// that does not read says why on one line naming its line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ar0330_chip.h"
#include "kit_fuzz.h"
#include "state_file.h"

using ar0330::sim::ParseState;
using ar0330::sim::chip::RegisterWrite;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<RegisterWrite> left;
    std::string error;
    if (!ParseState("fuzz.state", text, left, error)) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        KIT_FUZZ_CHECK(error.rfind("fuzz.state:", 0) == 0, error);
        KIT_FUZZ_CHECK(left.empty(), "a state that did not read is not empty");
        return 0;
    }
    KIT_FUZZ_CHECK(text.find('\0') == std::string::npos, "a NUL was taken");
    std::set<std::uint16_t> listed;
    std::string written;
    for (const RegisterWrite &reg : left) {
        KIT_FUZZ_CHECK(listed.insert(reg.address).second, "a register listed twice");
        char line[16];
        std::snprintf(line, sizeof line, "0x%04X 0x%04X\n", static_cast<unsigned>(reg.address),
                      static_cast<unsigned>(reg.value));
        written += line;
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

// SPDX-License-Identifier: MIT
// Register scripts for sensor_prog. A script that reads ends with its one end
// word and reads back the same written one word a line; one that does not
// read says why on one line.
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit_fuzz.h"
#include "script_file.h"

using ar0330::simcli::ReadScript;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = ar0330::kitfuzz::AsFile(data, size);
    std::vector<std::uint32_t> words;
    std::string error;
    if (!ReadScript(path, words, error)) {
        KIT_FUZZ_CHECK(ar0330::kitfuzz::OneLine(error), error);
        return 0;
    }
    KIT_FUZZ_CHECK(!words.empty() && words.back() >> 16 == 0xFFFF, "no end word last");
    std::string written;
    for (std::size_t i = 0; i < words.size(); ++i) {
        KIT_FUZZ_CHECK(i + 1 == words.size() || words[i] >> 16 != 0xFFFF,
                       "an end word before the last");
        char line[16];
        std::snprintf(line, sizeof line, "0x%08" PRIX32 "\n", words[i]);
        written += line;
    }
    std::vector<std::uint32_t> back;
    const std::string rewritten = ar0330::kitfuzz::AsFile(
        reinterpret_cast<const std::uint8_t *>(written.data()), written.size());
    KIT_FUZZ_CHECK(ReadScript(rewritten, back, error), error);
    KIT_FUZZ_CHECK(back == words, "written again, the script reads otherwise");
    return 0;
}

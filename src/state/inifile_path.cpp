// SPDX-License-Identifier: MIT
// Where the host's tuning file is looked for.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "state/state.h"

extern "C" {

std::int32_t sensor_set_inifile_path(const char *pcPath) {
    std::memset(gacIniFilePath, 0, sizeof gacIniFilePath);
    if (pcPath == nullptr) {
        pcPath = AR0330_INI_DEFAULT_DIR;
    }
    // Bounded: a buffer without a terminator is read one byte past the limit.
    const std::size_t length = strnlen(pcPath, ar0330::kIniPrefixMax + 1);
    if (length > ar0330::kIniPrefixMax) {
        std::puts("Set inifile path is larger PATHLEN_MAX!");
        return -1;
    }
    std::memcpy(gacIniFilePath, pcPath, length);
    std::memcpy(gacIniFilePath + length, AR0330_INI_FILE_NAME, sizeof AR0330_INI_FILE_NAME);
    return 0;
}

}  // extern "C"

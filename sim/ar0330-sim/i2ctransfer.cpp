// SPDX-License-Identifier: MIT
#include "i2ctransfer.h"

#include <cstdio>

namespace ar0330::simcli {

// Builds shell scripts around i2ctransfer: one replays writes and pauses in the order of the
// steps, the other reads registers back in the map's ascending address order. Both only return
// text and run nothing. The title goes behind a single '#', so a title of several lines has to
// bring the '#' of its later lines itself.
std::string I2cTransferScript(const std::vector<ReplayStep> &steps, int bus,
                              std::uint8_t deviceAddress, const std::string &title) {
    std::string script = "# " + title + "\nset -e\n";
    char line[96];
    for (const ReplayStep &step : steps) {
        if (step.pause) {
            // Pauses are whole milliseconds.
            const unsigned long long ms = step.pauseNs / 1000000u;
            // A pauseNs of 1250000000 gives 1250 ms and so "sleep 1.250"; the zero padding makes 5
            // ms read 0.005.
            std::snprintf(line, sizeof line, "sleep %llu.%03llu\n", ms / 1000u, ms % 1000u);
        } else {
            std::snprintf(line, sizeof line,
                          "i2ctransfer -y %d w4@0x%02x 0x%02x 0x%02x 0x%02x 0x%02x\n", bus,
                          SevenBitAddress(deviceAddress), step.reg >> 8, step.reg & 0xFF,
                          step.value >> 8, step.value & 0xFF);
        }
        script += line;
    }
    return script;
}

std::string ReadBackScript(const std::map<std::uint16_t, std::uint16_t> &registers, int bus,
                           std::uint8_t deviceAddress, const std::string &title) {
    // i2ctransfer prints the bytes it read as "0xhh 0xll" on one line; the
    // value is the two of them, most significant byte first.
    std::string script = "# " + title +
                         "\n"
                         "# Prints one register a line, \"0xADDR 0xVALUE\", for ar0330-sim "
                         "--compare.\n"
                         "set -e\n"
                         "show() {\n"
                         "    if [ $# -ne 3 ]; then\n"
                         "        echo \"read-back of $1: unexpected answer '$2 $3 $4'\" >&2\n"
                         "        exit 1\n"
                         "    fi\n"
                         "    printf '%s 0x%02X%02X\\n' \"$1\" \"$2\" \"$3\"\n"
                         "}\n";
    char line[128];
    for (const auto &[reg, value] : registers) {
        // The substitution stays unquoted so that the shell splits the answer into two words,
        // which show receives after the address. An empty answer leaves one argument, fails the
        // test for three and ends the script.
        std::snprintf(line, sizeof line,
                      "show 0x%04X $(i2ctransfer -y %d w2@0x%02x 0x%02x 0x%02x r2)  # 0x%04X\n",
                      reg, bus, SevenBitAddress(deviceAddress), reg >> 8, reg & 0xFF, value);
        script += line;
    }
    return script;
}

}  // namespace ar0330::simcli

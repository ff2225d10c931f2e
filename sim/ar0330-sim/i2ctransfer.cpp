#include "i2ctransfer.h"

#include <cstdio>

namespace ar0330::simcli {

std::string I2cTransferScript(const std::vector<ReplayStep> &steps, int bus,
                              std::uint8_t deviceAddress, const std::string &title) {
    std::string script = "# " + title + "\nset -e\n";
    char line[96];
    for (const ReplayStep &step : steps) {
        if (step.pause) {
            // Pauses are whole milliseconds.
            const unsigned long long ms = step.pauseNs / 1000000u;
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

}  // namespace ar0330::simcli

// SPDX-License-Identifier: MIT
#include "i2ctransfer.h"

#include <cstdio>

namespace ar0330::simcli {
namespace {

// The transfer that reads one register: its 2-byte address written, 2 bytes
// read after a repeated start.
std::string ReadCommand(const Board &board, std::uint16_t reg) {
    char text[64];
    std::snprintf(text, sizeof text, "i2ctransfer -y %d w2@0x%02x 0x%02x 0x%02x r2", board.bus,
                  SevenBitAddress(board.deviceAddress), reg >> 8, reg & 0xFF);
    return text;
}

void AppendWrites(const Board &board, const std::vector<sim::BusStep> &steps, std::string &script) {
    char line[96];
    for (const sim::BusStep &step : steps) {
        if (step.pause) {
            // Pauses are whole milliseconds; a sleep of whole seconds never
            // makes one shorter.
            const unsigned long long ms = step.pauseNs / 1000000u;
            std::snprintf(line, sizeof line, "pause %llu.%03llu %llu\n", ms / 1000u, ms % 1000u,
                          (ms + 999u) / 1000u);
        } else {
            std::snprintf(line, sizeof line,
                          "i2ctransfer -y %d w4@0x%02x 0x%02x 0x%02x 0x%02x 0x%02x\n", board.bus,
                          SevenBitAddress(board.deviceAddress), step.reg >> 8, step.reg & 0xFF,
                          step.value >> 8, step.value & 0xFF);
        }
        script += line;
    }
}

}  // namespace

std::string ScriptStart(const Board &board, const std::string &head) {
    // i2ctransfer prints the bytes it read as "0xhh 0xll" on one line.
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%02x 0x%02x", board.chipVersion >> 8,
                  board.chipVersion & 0xFF);
    char check[512];
    std::snprintf(check, sizeof check,
                  "# The chip must be an AR0330: register 0x%04X holds its version, 0x%04X.\n"
                  "chip=$(%s) || chip='no answer'\n"
                  "if [ \"$chip\" != '%s' ]; then\n"
                  "    echo \"$0: the chip at 0x%02x on /dev/i2c-%d is not an AR0330: register "
                  "0x%04X reads $chip, not %s\" >&2\n"
                  "    exit 1\n"
                  "fi\n",
                  board.chipVersionRegister, board.chipVersion,
                  ReadCommand(board, board.chipVersionRegister).c_str(), expected,
                  SevenBitAddress(board.deviceAddress), board.bus, board.chipVersionRegister,
                  expected);
    return head + "set -e\n" + check;
}

std::string I2cTransferScript(const Board &board, const std::vector<sim::BusStep> &startUp,
                              const std::vector<sim::BusStep> &firstFrame) {
    // Probed once: a board whose sleep takes whole seconds only gets the
    // second argument, the pause rounded up.
    std::string script =
        "if sleep 0.001 2>/dev/null; then\n"
        "    pause() { sleep \"$1\"; }\n"
        "else\n"
        "    pause() { sleep \"$2\"; }\n"
        "fi\n";
    AppendWrites(board, startUp, script);
    if (!firstFrame.empty()) {
        script += "# The host's first frame: the sync-table entries it writes.\n";
        AppendWrites(board, firstFrame, script);
    }
    return script;
}

std::string ReadBackScript(const Board &board,
                           const std::map<std::uint16_t, std::uint16_t> &registers,
                           const std::string &captureHead) {
    // i2ctransfer prints the bytes it read as "0xhh 0xll" on one line; the
    // value is the two of them, most significant byte first.
    std::string script =
        "# Prints one register a line, \"0xADDR 0xVALUE\", for ar0330-sim compare.\n"
        "show() {\n"
        "    if [ $# -ne 3 ]; then\n"
        "        echo \"read-back of $1: unexpected answer '$2 $3 $4'\" >&2\n"
        "        exit 1\n"
        "    fi\n"
        "    printf '%s 0x%02X%02X\\n' \"$1\" \"$2\" \"$3\"\n"
        "}\n"
        "cat <<'EOF'\n" +
        captureHead + "EOF\n";
    char line[128];
    for (const auto &[reg, value] : registers) {
        std::snprintf(line, sizeof line, "show 0x%04X $(%s)  # 0x%04X\n", reg,
                      ReadCommand(board, reg).c_str(), value);
        script += line;
    }
    return script;
}

}  // namespace ar0330::simcli

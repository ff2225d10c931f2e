// SPDX-License-Identifier: MIT
// ar0330-sim: the ISP host and the camera application around the real
// libar0330.so, on the simulated bus and a simulated AR0330. It parses the
// options and runs the mode they choose.
#include <cstdio>
#include <string>

#include "camera_session.h"
#include "decode.h"
#include "defaults_view.h"
#include "driver_setup.h"
#include "options.h"
#include "readback.h"
#include "wire_report.h"

int main(int argc, char **argv) {
    std::string error;
    const auto options = ar0330::simcli::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "ar0330-sim: %s\n", error.c_str());
        return ar0330::simcli::kExitBadArguments;
    }
    if (options->help) {
        std::fputs(ar0330::simcli::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->i2ctransfer) {
        return ar0330::simcli::RunI2cTransfer(*options);
    }
    if (options->expect) {
        return ar0330::simcli::RunExpect(*options);
    }
    if (!options->comparePath.empty()) {
        return ar0330::simcli::RunCompare(*options);
    }
    if (!options->wirePath.empty()) {
        return ar0330::simcli::RunWire(*options);
    }
    if (!options->decodePath.empty()) {
        return ar0330::simcli::RunDecode(*options);
    }
    if (options->DefaultsView()) {
        return ar0330::simcli::RunDefaults(*options);
    }
    return ar0330::simcli::RunCameraSession(*options);
}

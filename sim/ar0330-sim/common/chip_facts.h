// SPDX-License-Identifier: MIT
// The chip's own numbers in a help text, from the chip model: @VERSION_REG@,
// @VERSION@, @WRITE@, @DEVICE@, @RESET@, @RESET_HIGH@ and @RESET_LOW@.
#pragma once

#include <string>

namespace ar0330::simcli {

std::string WithChipFacts(std::string text);

}  // namespace ar0330::simcli

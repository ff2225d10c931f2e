// SPDX-License-Identifier: MIT
// The camera session's frames as CSV, a row each.
#pragma once

#include <string>
#include <vector>

#include "frame_record.h"

namespace ar0330::simcli {

std::string CsvText(const std::vector<FrameRecord> &records, bool wdr);

}  // namespace ar0330::simcli

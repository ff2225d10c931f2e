// SPDX-License-Identifier: MIT
// The state file: the sensor's registers kept in a file, so that they outlive
// each of the processes that use the bus and several may use it at once.
//
// It holds the registers written since power-on or the last soft reset, one a
// register line each (register_line.h, "0xADDR 0xVALUE"), sorted by address.
// This is the format of a register capture read back from a board, so the
// two compare directly. Beyond what the form refuses, a read-only register
// and a reset register with its self-clearing reset bit are refused: no
// writes leave them so. A missing file is a powered-on sensor. The register
// pointer is not kept.
//
// Every transfer runs between Begin and End: under an flock of the folder
// that holds the file (a lock on the file itself would not serialise, since
// each save renames a new file over it), the chip is brought to what the
// file holds and, after a transfer that wrote, saved. A save goes to a
// temporary file of a short name of its own in the target's folder
// (".ar0330-state.PID.N.tmp"), created exclusively without following a link,
// flushed to disk and renamed over the target, which keeps the old file's
// mode: a hard link to the old file keeps the old content. A temporary whose
// writer is no longer alive is removed by the next transfer that writes. A
// state path that is a symbolic link stays one: its target is what is read
// and replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ar0330_chip.h"

namespace ar0330::sim {

// The registers a state file's text holds, checked as the chip can hold
// them. False, with one line naming `path` and the line, for a line that does
// not read, a register listed twice, a read-only register or a reset bit left
// set; `left` is then empty.
bool ParseState(const std::string &path, const std::string &text,
                std::vector<chip::RegisterWrite> &left, std::string &error);

class StateFile {
  public:
    StateFile() = default;
    StateFile(const StateFile &) = delete;
    StateFile &operator=(const StateFile &) = delete;
    ~StateFile();

    // The file to keep the chip in; empty for none.
    void Use(const std::string &path) { path_ = path; }
    const std::string &Path() const { return path_; }
    bool InUse() const { return !path_.empty(); }

    // Takes the lock, exclusive for a transfer that writes, and restores
    // `chip` to the registers the file holds. False, with one line naming the
    // file (and the line), when it does not read; the lock is then released.
    bool Begin(chip::Chip &chip, bool exclusive, std::string &error);
    // Saves `chip` when `save`, then releases the lock. False, with one line
    // naming the file, when the save fails; the file is then as it was.
    bool End(const chip::Chip &chip, bool save, std::string &error);

  private:
    void Unlock();

    std::string path_;
    int lock_ = -1;
};

}  // namespace ar0330::sim

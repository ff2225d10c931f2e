#!/bin/sh
# SPDX-License-Identifier: MIT
# replay_test.sh WORKDIR AR0330-SIM OPTION...
# Environment: AR0330_SIM_EMULATOR, a command to run ar0330-sim under (such
# as valgrind); AR0330_REPLAY_MESSAGE, the end of the driver's success line
# the sequence prints; the rest as replay_lib.sh says.
# Prints a start-up sequence with ar0330-sim script (the options choose
# it), replays the script with the real i2ctransfer on a powered-on simulated
# sensor, and checks that the sensor's registers are the ones the driver's own
# start-up left on the simulated bus. The same script with two bytes swapped
# must leave them otherwise.
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

work=$1
sim=$2
shift 2
replay_require_tools
replay_setup "$work"

# The driver's own start-up on the simulated bus, kept in driver.state.
AR0330_SIM_STATE="$work/driver.state" ${AR0330_SIM_EMULATOR:-} "$sim" script "$@" >"$work/startup.sh"
if [ -n "${AR0330_REPLAY_MESSAGE:-}" ] &&
    ! grep -qF "# [driver] Aptina AR0330 sensor $AR0330_REPLAY_MESSAGE" "$work/startup.sh"; then
    echo "FAIL: not the start-up sequence meant: no '$AR0330_REPLAY_MESSAGE'" >&2
    exit 1
fi
if [ ! -s "$work/driver.state" ]; then
    echo "FAIL: the driver's start-up left no registers" >&2
    exit 1
fi

replay_run "$work/replay.state" "$work/startup.sh"
if ! cmp -s "$work/driver.state" "$work/replay.state"; then
    echo "FAIL: the replay left the sensor otherwise than the driver's start-up:" >&2
    diff "$work/driver.state" "$work/replay.state" >&2 || true
    exit 1
fi
echo "replay of $(grep -c '^i2ctransfer' "$work/startup.sh") writes:" \
    "$(wc -l <"$work/replay.state") registers as the driver left them"

replay_swap_bytes "$work/startup.sh" >"$work/swapped.sh"
replay_run "$work/swapped.state" "$work/swapped.sh"
if cmp -s "$work/driver.state" "$work/swapped.state"; then
    echo "FAIL: a script with two bytes swapped left the same registers" >&2
    diff "$work/startup.sh" "$work/swapped.sh" >&2 || true
    exit 1
fi
echo "swapped bytes caught: $(diff "$work/driver.state" "$work/swapped.state" | grep -c '^>')" \
    "register(s) differ"

# A register changed between steps is what the next step reads back.
cp "$work/replay.state" "$work/altered.state"
replay_set "$work/altered.state" 0x3012 0x0123
got=$(replay_exec "$work/altered.state" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2)
if [ "$got" != "0x01 0x23" ]; then
    echo "FAIL: 0x3012 set to 0x0123 between steps read back as '$got'" >&2
    exit 1
fi

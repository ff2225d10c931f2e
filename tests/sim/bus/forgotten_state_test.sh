#!/bin/sh
# SPDX-License-Identifier: MIT
# A program run with the simulated bus preloaded but without AR0330_SIM_STATE
# keeps its writes only while it runs. It hears so once, on standard error, at
# its first access of the bus; with a state file, and in ar0330-sim, which
# drives the simulation itself, nothing is said.
# Usage: forgotten_state_test.sh CASE WORKDIR SIM BUS_USER (AR0330_PRELOAD as
# for ../common/replay_lib.sh)
#   program    a program of the board's own (BUS_USER), always run
#   i2c_tools  i2c-tools' i2ctransfer, skipped without it unless
#              AR0330_REQUIRE_TOOLS=1
set -eu
case=$1
work=$2
sim=$3
user=$4
. "$(dirname "$0")/../common/replay_lib.sh"
replay_setup "$work"

notice='ar0330 simulated bus: AR0330_SIM_STATE is not set, so the writes of this program will not outlive it: set AR0330_SIM_STATE to a file to keep them'

# unkept COMMAND...: runs it with the bus preloaded and no state file.
unkept() {
    env -u AR0330_SIM_STATE LD_PRELOAD="$AR0330_PRELOAD" PATH="$REPLAY_BIN:$I2C_TOOLS_DIR:$PATH" \
        ASAN_OPTIONS=detect_leaks=0 "$@"
}

# said_once FILE WHAT: FILE holds the notice alone, once.
said_once() {
    [ "$(cat "$1")" = "$notice" ] || fail "$2: not the one line: '$(cat "$1")'"
}

case $case in
program)
    # Two opens, writes and reads: one line, at the first.
    unkept "$user" >"$work/out" 2>"$work/err" || fail "the program failed: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "0x0514
0x0515" ] || fail "the program read '$(cat "$work/out")'"
    said_once "$work/err" "two opens"
    # With a state file its writes are kept and nothing is said.
    replay_exec "$work/kept.state" "$user" >"$work/out" 2>"$work/err"
    [ ! -s "$work/err" ] || fail "with a state file: '$(cat "$work/err")'"
    [ "$(cat "$work/kept.state")" = "0x3012 0x0515" ] || fail "kept: '$(cat "$work/kept.state")'"
    # A program that never touches the bus hears nothing.
    unkept sh -c 'echo quiet' >"$work/out" 2>"$work/err"
    [ ! -s "$work/err" ] || fail "a program off the bus: '$(cat "$work/err")'"
    # ar0330-sim drives the simulation itself: preloaded too, it says nothing
    # (run as it is: a preload would reach an emulator, not the program; and
    # the bus alone, a sanitizer build's program bringing its own runtime).
    for args in "script" "readback" "--frames 2"; do
        # shellcheck disable=SC2086
        env -u AR0330_SIM_STATE LD_PRELOAD="${AR0330_PRELOAD##* }" \
            ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "$sim" $args \
            >"$work/out" 2>"$work/err" ||
            fail "ar0330-sim $args failed: $(cat "$work/err")"
        if grep -q '^ar0330 simulated bus: ' "$work/err"; then
            fail "ar0330-sim $args: $(cat "$work/err")"
        fi
    done
    echo "a program without a state file is told once; with one, and ar0330-sim, nothing"
    ;;
i2c_tools)
    replay_require_tools
    # Each i2ctransfer is a program of its own: each is told, once.
    unkept sh -c 'i2ctransfer -y 0 w4@0x10 0x30 0x12 0x05 0x14 &&
                  i2ctransfer -y 0 w2@0x10 0x30 0x12 r2' >"$work/out" 2>"$work/err"
    [ "$(cat "$work/out")" = "0x00 0x00" ] || fail "the write outlived its program: '$(cat "$work/out")'"
    [ "$(grep -c . "$work/err")" -eq 2 ] && [ "$(sort -u "$work/err")" = "$notice" ] ||
        fail "not one line each: '$(cat "$work/err")'"
    replay_exec "$work/kept.state" sh -c 'i2ctransfer -y 0 w4@0x10 0x30 0x12 0x05 0x14 &&
        i2ctransfer -y 0 w2@0x10 0x30 0x12 r2' >"$work/out" 2>"$work/err"
    [ "$(cat "$work/out")" = "0x05 0x14" ] && [ ! -s "$work/err" ] ||
        fail "with a state file: '$(cat "$work/out")' '$(cat "$work/err")'"
    echo "i2ctransfer without a state file: told once a program"
    ;;
*)
    fail "unknown case $case"
    ;;
esac

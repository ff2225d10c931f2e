#!/bin/sh
# SPDX-License-Identifier: MIT
# readback_test.sh WORKDIR AR0330-SIM OPTION...
# Environment: as replay_lib.sh says.
# The bring-up of a board, end to end with the real i2ctransfer on the
# simulated sensor: replay the start-up (script), read every register
# back (readback), and compare the capture with what the driver meant
# (compare). Then once more with one register changed on the sensor between
# replay and read-back, which the compare must report and decode must show.
set -eu
. "$(dirname "$0")/../common/replay_lib.sh"

work=$1
sim=$2
shift 2
replay_require_tools
replay_setup "$work"

run_sim script "$@" >"$work/startup.sh"
run_sim readback "$@" >"$work/expect.sh"
replay_run "$work/board.state" "$work/startup.sh"

replay_run "$work/board.state" "$work/expect.sh" >"$work/capture.txt"
if ! run_sim compare "$@" "$work/capture.txt" >"$work/compare.out"; then
    echo "FAIL: the board as the start-up left it does not compare as matching:" >&2
    cat "$work/compare.out" >&2
    exit 1
fi
echo "matching: $(wc -l <"$work/capture.txt") registers read back"

# The integration time, changed behind the driver's back.
cp "$work/board.state" "$work/altered.state"
replay_set "$work/altered.state" 0x3012 0x0123
replay_run "$work/altered.state" "$work/expect.sh" >"$work/altered.txt"
status=0
run_sim compare "$@" "$work/altered.txt" >"$work/altered.out" || status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: one register altered: compare exited $status, not 1" >&2
    cat "$work/altered.out" >&2
    exit 1
fi
if [ "$(grep -c ' differs$' "$work/altered.out")" -ne 1 ] ||
    ! grep -q '^ *0x3012 .* differs$' "$work/altered.out" ||
    ! grep -q ' 0 missing, 0 extra$' "$work/altered.out"; then
    echo "FAIL: the report does not name 0x3012 alone:" >&2
    cat "$work/altered.out" >&2
    exit 1
fi
echo "altered register reported: $(grep '0x3012' "$work/altered.out")"

run_sim decode "$work/altered.txt" >"$work/altered.decoded"
if ! grep -q '^  integration time  291 lines, ' "$work/altered.decoded"; then
    echo "FAIL: decode does not show the altered integration time (0x0123, 291 lines):" >&2
    cat "$work/altered.decoded" >&2
    exit 1
fi
echo "altered register decoded: $(grep '^  integration time' "$work/altered.decoded")"

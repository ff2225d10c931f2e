#!/bin/sh
# SPDX-License-Identifier: MIT
# state_test.sh WORKDIR
# Environment: as replay_lib.sh says.
# The state file under the real i2ctransfer: many processes at once lose no
# write, a save that fails fails the tool, a file that does not read is
# refused with one line and no abort, and a symlinked state stays a link.
set -eu
. "$(dirname "$0")/replay_lib.sh"

work=$1
replay_require_tools
replay_setup "$work"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Eight processes, 200 writes each, to registers of their own in one file.
writers=8
writes=200
state=$work/shared.state
pids=""
k=0
while [ $k -lt $writers ]; do
    replay_exec "$state" sh -c '
        k=$1 writes=$2 i=0
        while [ $i -lt "$writes" ]; do
            reg=$((0x4000 + (k * writes + i) * 2))
            i2ctransfer -y 0 w4@0x10 $((reg >> 8)) $((reg & 0xFF)) $((k + 0x10)) $i || exit 1
            i=$((i + 1))
        done' sh $k $writes &
    pids="$pids $!"
    k=$((k + 1))
done
for pid in $pids; do
    wait "$pid" || fail "a writer's i2ctransfer failed"
done
k=0
while [ $k -lt $writers ]; do
    i=0
    while [ $i -lt $writes ]; do
        printf '0x%04X 0x%04X\n' $((0x4000 + (k * writes + i) * 2)) $(((k + 0x10) * 256 + i))
        i=$((i + 1))
    done
    k=$((k + 1))
done >"$work/expected.state"
if ! cmp -s "$work/expected.state" "$state"; then
    echo "FAIL: $((writers * writes)) writes at once did not all land:" >&2
    diff "$work/expected.state" "$state" | head -20 >&2
    exit 1
fi
leftovers=$(find "$work" -maxdepth 1 -name '*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left behind"
echo "$((writers * writes)) writes from $writers processes at once: all kept"

# A save that cannot be made fails the transfer, with one line naming the file.
status=0
replay_exec "$work/no/such/folder.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x01 \
    2>"$work/save.err" || status=$?
[ "$status" -ne 0 ] || fail "i2ctransfer exited 0 when its write could not be saved"
[ "$(grep -c '^ar0330 simulated bus: cannot save .*/no/such/folder.state: ' "$work/save.err")" -eq 1 ] ||
    fail "no one line naming the state file: $(cat "$work/save.err")"
echo "failed save: i2ctransfer exited $status"

# A state file that does not read: one line with the file and line, the bus
# refuses to open, and the tool ends as it does for any failed open.
check_refused() { # NAME FILE WHERE
    status=0
    replay_exec "$2" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2 >/dev/null 2>"$work/bad.err" ||
        status=$?
    [ "$status" -eq 1 ] || fail "$1: i2ctransfer exited $status, not 1"
    [ "$(grep -c '^ar0330 simulated bus: ' "$work/bad.err")" -eq 1 ] &&
        grep -q "^ar0330 simulated bus: $2$3" "$work/bad.err" ||
        fail "$1: not one line naming the file: $(cat "$work/bad.err")"
}
refuse() { # NAME CONTENT WHERE
    printf '%b' "$2" >"$work/bad.state"
    check_refused "$1" "$work/bad.state" "$3"
}
refuse garbage 'garbage\n' ':1: not a line'
refuse "value over 0xFFFF" '0x3012 0x0001\n0x3060 0x10000\n' ':2: not a line'
refuse "three digits" '0x3012 0x001\n' ':1: not a line'
refuse duplicate '0x3012 0x0001\n0x3012 0x0002\n' ':2: register listed twice'
refuse "chip version" '0x3000 0x2604\n' ':1: a read-only register'
mkdir "$work/folder.state"
check_refused directory "$work/folder.state" ': Is a directory'
echo "state files that do not read: refused, one line each"

# A symlinked state path keeps its link; the link's target holds the sensor.
mkdir "$work/real"
ln -s real/sensor.state "$work/link.state"
replay_exec "$work/link.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x05 0x14
replay_exec "$work/link.state" i2ctransfer -y 0 w4@0x10 0x30 0x60 0x00 0x12
[ -L "$work/link.state" ] || fail "the state link was replaced"
[ "$(cat "$work/real/sensor.state")" = "$(printf '0x3012 0x0514\n0x3060 0x0012')" ] ||
    fail "the link's target holds: $(cat "$work/real/sensor.state")"
got=$(replay_exec "$work/link.state" i2ctransfer -y 0 w2@0x10 0x30 0x12 r2)
[ "$got" = "0x05 0x14" ] || fail "read back through the link: '$got'"

# A link planted at the old fixed temporary name is neither followed nor
# truncated.
echo precious >"$work/victim"
ln -s victim "$work/planted.state.tmp"
replay_exec "$work/planted.state" i2ctransfer -y 0 w4@0x10 0x30 0x12 0x00 0x07
[ "$(cat "$work/victim")" = precious ] || fail "the planted link's target was written"
[ -L "$work/planted.state.tmp" ] || fail "the planted link is gone"
[ "$(cat "$work/planted.state")" = "0x3012 0x0007" ] || fail "planted: $(cat "$work/planted.state")"
echo "symlinked state kept its link; a planted link was left alone"
